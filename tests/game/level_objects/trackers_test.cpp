// Screen-edge arrows: the segment intersection they are laid out with, and where an arrow
// goes for targets in, near and out of view, in front of and behind the camera.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_layout.h"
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

// The arrow on its widgets: shown, placed and turned for a target out of view, its
// drawing turned with it, and hidden again once the target is in view.
TEST(Tracker, TheArrowWidgetFollowsItsTargetOutOfAndBackIntoView) {
  engine::Runtime rt;
  engine::UiSystem ui;
  ui.SetScreenSize(1280, 720);
  std::string error;
  auto canvas = engine::LoadCanvas(nlohmann::json::parse(R"({"screen": "Arrows", "widgets": [
      {"name": "screen", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0], "children": [
        {"name": "display", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [-60, -60], "children": [
          {"name": "arrow", "anchor": [0, 0], "size": [52, 52], "children": [
            {"name": "tip", "type": "image", "pos": [0, -20], "size": [10, 10]}]}]}]}]})"),
                                   "test", error);
  ASSERT_TRUE(canvas) << error;
  engine::Canvas* c = ui.Add(std::move(canvas));
  auto* camGo = engine::GameObject::Create("Camera");
  camGo->transform()->set_position({0, 0, -10});
  auto* cam = camGo->AddComponent<engine::Camera>();
  auto* centre = engine::GameObject::Create("Player");
  auto* target = engine::GameObject::Create("Prey");
  target->transform()->set_position({200, 0, 10});  // far to the right
  Tracker t;
  t.mainCamera = cam;
  t.Bind(*c, *c->Find("screen"), *c->Find("display"), *c->Find("arrow"));
  t.SetCenterObject(centre);
  t.SetTrackingTarget(target);
  EXPECT_NEAR(t.centerAnchorPosition.x, 610, 0.5f) << "the centre object sits mid-screen";
  t.OnUpdate();
  engine::Widget* arrow = c->Find("arrow");
  ASSERT_TRUE(arrow->activeSelf());
  EXPECT_FLOAT_EQ(arrow->rect.anchoredPosition.x, 1220 - 26);
  EXPECT_NEAR(t.angle, 90, 0.5f);
  // The tip, authored below the pivot (pointing down), now points right, out at the target.
  engine::Vector2 tip = c->Find("tip")->rect.anchoredPosition;
  EXPECT_NEAR(tip.x, 20, 1e-3f);
  EXPECT_NEAR(tip.y, 0, 1e-3f);
  target->transform()->set_position({0, 0, 10});
  t.OnUpdate();
  EXPECT_FALSE(arrow->activeSelf());
  // A target that is gone leaves the arrow as it was.
  target->transform()->set_position({200, 0, 10});
  t.OnUpdate();
  engine::Object::Destroy(target);
  rt.Step(1.0f / 60);
  arrow->SetActive(false);
  t.OnUpdate();
  EXPECT_FALSE(arrow->activeSelf());
}

}  // namespace
}  // namespace game::testing
