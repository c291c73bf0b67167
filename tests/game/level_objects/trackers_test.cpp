// Screen-edge arrows: the segment intersection they are laid out with, and where an arrow
// goes for targets in, near and out of view, in front of and behind the camera.
#include <gtest/gtest.h>

#include <cmath>

#include "game/level_objects/intersection.h"
#include "game/level_objects/tracker.h"

namespace game::testing {
namespace {

using engine::Vector2;
using engine::Vector3;

TEST(Intersection, SegmentCases) {
  struct Case {
    const char* what;
    Vector2 p1, p2, p3, p4;
    bool meets;
    Vector2 at;
  } cases[] = {
      {"crossing in the middle", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true, {1, 1}},
      {"the same crossing, second segment reversed", {0, 0}, {2, 2}, {2, 0}, {0, 2}, true, {1, 1}},
      {"a T: one end on the other segment", {1, 0}, {1, 1}, {0, 1}, {2, 1}, true, {1, 1}},
      {"sharing an end point", {0, 0}, {1, 1}, {1, 1}, {2, 0}, true, {1, 1}},
      {"lines cross beyond the first segment's end", {0, 0}, {1, 1}, {0, 4}, {4, 0}, false, {}},
      {"lines cross beyond the second segment's end", {0, 0}, {4, 4}, {3, 0}, {3, 2}, false, {}},
      {"boxes apart", {0, 0}, {1, 1}, {5, 5}, {6, 7}, false, {}},
      {"parallel", {0, 0}, {2, 0}, {0, 1}, {2, 1}, false, {}},
      {"collinear and overlapping", {0, 0}, {2, 0}, {1, 0}, {3, 0}, false, {}},
      {"a screen edge, from outside to the centre", {-100, 360}, {640, 360}, {0, 0}, {0, 720}, true, {0, 360}},
  };
  for (const Case& c : cases) {
    Vector2 at{-99, -99};
    EXPECT_EQ(Intersection::IsLineIntersection(c.p1, c.p2, c.p3, c.p4, at), c.meets) << c.what;
    if (c.meets) {
      EXPECT_NEAR(at.x, c.at.x, 1e-4f) << c.what;
      EXPECT_NEAR(at.y, c.at.y, 1e-4f) << c.what;
    } else {
      EXPECT_EQ(at, Vector2(-99, -99)) << c.what << ": the answer is left alone";
    }
  }
}

// A 1280x720 screen with a display area inset by 30 on every side and the centre object
// in the middle of it.
constexpr Vector2 SCREEN{1280, 720}, DISPLAY_POS{30, 30}, DISPLAY{1220, 660}, ARROW{52, 52};
constexpr Vector2 CENTER{610, 330};

Tracker::Placement Place(Vector3 viewport) {
  return Tracker::Layout(viewport, SCREEN, DISPLAY_POS, DISPLAY, ARROW, CENTER);
}

TEST(Tracker, TargetsInOrJustPastTheViewShowNoArrow) {
  for (Vector3 v : {Vector3(0.5f, 0.5f, 10), Vector3(-0.05f, 0.5f, 10), Vector3(1.05f, 0.5f, 10),
                    Vector3(0.5f, 1.1f, 10), Vector3(-0.1f, -0.1f, 10)})
    EXPECT_FALSE(Place(v).shown) << v.x << ", " << v.y;
}

TEST(Tracker, TargetsWellPastAnEdgeGetTheArrowOnThatEdgePointingOut) {
  struct Case {
    const char* edge;
    Vector3 viewport;
    Vector2 at;
    float angle;  ///< the drawing points down at 0, so out through the edge
  } cases[] = {
      // On the line through the centre: the edge point is straight out from it.
      {"right", {1.2f, 0.5f, 10}, {DISPLAY.x - ARROW.x / 2, 330}, 90},
      {"left", {-0.2f, 0.5f, 10}, {ARROW.x / 2, 330}, -90},
      {"top", {0.5f, 1.2f, 10}, {610, DISPLAY.y - ARROW.y / 2}, 180},
      {"bottom", {0.5f, -0.2f, 10}, {610, ARROW.y / 2}, 0},
  };
  for (const Case& c : cases) {
    Tracker::Placement p = Place(c.viewport);
    ASSERT_TRUE(p.shown) << c.edge;
    EXPECT_NEAR(p.position.x, c.at.x, 0.01f) << c.edge;
    EXPECT_NEAR(p.position.y, c.at.y, 0.01f) << c.edge;
    EXPECT_NEAR(std::remainder(p.angle - c.angle, 360.0f), 0, 0.01f) << c.edge;
  }
}

TEST(Tracker, CornerTargetsAreClampedInsideTheDisplayArea) {
  // Up and right: the line leaves through the top 4 units short of the corner, closer to the
  // side than half an arrow.
  Tracker::Placement p = Place({1.92f, 1.875f, 10});
  ASSERT_TRUE(p.shown);
  EXPECT_FLOAT_EQ(p.position.x, DISPLAY.x - ARROW.x / 2);
  EXPECT_FLOAT_EQ(p.position.y, DISPLAY.y - ARROW.y / 2);
}

TEST(Tracker, TargetsBehindTheCameraAreMirroredThroughTheCentre) {
  // Behind and to the right, the projection lands on the left of the screen (x 0.3); the
  // arrow turns that round: it sits on the bottom-left, away from the mirrored point.
  Tracker::Placement behind = Place({0.3f, 0.5f, -5});
  ASSERT_TRUE(behind.shown);
  EXPECT_LT(behind.position.x, CENTER.x);
  EXPECT_LT(behind.position.y, CENTER.y);
  // Even a target right behind, whose mirrored point is the screen's centre, gets an arrow.
  EXPECT_TRUE(Place({0.5f, 0.5f, -5}).shown);
  // The same point in front is simply in view.
  EXPECT_FALSE(Place({0.3f, 0.5f, 5}).shown);
}

TEST(Tracker, ALineThatCrossesNoEdgeStillPutsTheArrowOnTheTargetsSide) {
  // The centre below the display area (its object is off the screen): the line to a target
  // on the right runs under the area and crosses none of its edges.
  Tracker::Placement p = Tracker::Layout({1.2f, -0.5f, 10}, SCREEN, DISPLAY_POS, DISPLAY, ARROW, {610, -200});
  ASSERT_TRUE(p.shown);
  EXPECT_FLOAT_EQ(p.position.x, DISPLAY.x - ARROW.x / 2);
  EXPECT_FLOAT_EQ(p.position.y, ARROW.y / 2);
}

TEST(Tracker, DisplayAreaNarrowerThanTheArrowKeepsItInTheMiddle) {
  Tracker::Placement p = Tracker::Layout({1.5f, 0.5f, 10}, SCREEN, DISPLAY_POS, {40, 660}, ARROW, {20, 330});
  ASSERT_TRUE(p.shown);
  EXPECT_FLOAT_EQ(p.position.x, 20);
}

}  // namespace
}  // namespace game::testing
