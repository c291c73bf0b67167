/*
 * Feeds raw keys, mouse, fingers and scripted values into Input and checks what the game reads
 * from it one frame at a time. Feed calls only queue up changes, and NewFrame turns them into held
 * state, one-frame down and up edges, touches, stick values and look movement. A test therefore
 * feeds, calls Frame and then reads. The state is static, so the fixture resets it before and
 * after each test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/input/input.h"

using namespace engine;

namespace {

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override { Input::Reset(); }
  void TearDown() override { Input::Reset(); }
  // Advances the clock by 0.1 s and makes the fed input visible. The touch deltaTime check below
  // relies on this step.
  void Frame() {
    now += 0.1f;
    Input::NewFrame(now);
  }
  float now = 0;
};

TEST_F(InputTest, KeyDownHeldUpAcrossFrames) {
  Input::FeedKey(KeyCode::Space, true);
  EXPECT_FALSE(Input::GetKey(KeyCode::Space)) << "fed state waits for the next frame";
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
  EXPECT_TRUE(Input::GetKey(KeyCode::Space));
  EXPECT_TRUE(Input::anyKey());
  EXPECT_TRUE(Input::anyKeyDown());
  // Down is an edge from released to held, so feeding a held key again must not raise it.
  Input::FeedKey(KeyCode::Space, true);  // key repeat from the window: not a new press
  Frame();
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));
  EXPECT_TRUE(Input::GetKey(KeyCode::Space));
  Input::FeedKey(KeyCode::Space, false);
  Frame();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
  EXPECT_FALSE(Input::GetKey(KeyCode::Space));
  Frame();
  // The up edge lasts for one frame, like the down edge.
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::Space));
  EXPECT_FALSE(Input::anyKey());
  EXPECT_FALSE(Input::GetKey(KeyCode::None));
  // A code outside the known range reads as not pressed and must not index past the key table.
  EXPECT_FALSE(Input::GetKey(static_cast<KeyCode>(9999)));
}

TEST_F(InputTest, TapWithinOneFrameIsBothDownAndUp) {
  Input::FeedKey(KeyCode::E, true);
  // Both changes arrive before the next frame. Keeping just the last state would lose the tap, so
  // both edges are reported while the key reads as not held.
  Input::FeedKey(KeyCode::E, false);
  Input::FeedMousePosition({50, 60});
  Input::FeedMouseButton(0, true);
  Input::FeedMouseButton(0, false);
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::E));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::E));
  EXPECT_FALSE(Input::GetKey(KeyCode::E));
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_TRUE(Input::primaryPointerReleased());
  // A click that begins and ends within one frame still yields a touch, so touch code sees it too.
  ASSERT_EQ(Input::touchCount(), 1);
}

TEST_F(InputTest, MouseActsAsTouchZeroThroughItsPhases) {
  Input::FeedMousePosition({100, 200});
  Frame();
  // Hovering is no touch. One exists only from the press of the left button on.
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(Input::mousePosition(), Vector3(100, 200, 0));

  Input::FeedMouseButton(0, true);
  Frame();
  ASSERT_EQ(Input::touchCount(), 1);
  Touch t = Input::GetTouch(0);
  EXPECT_EQ(t.fingerId, 0);
  EXPECT_EQ(t.phase, TouchPhase::Began);
  EXPECT_EQ(t.position, Vector2(100, 200));

  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);

  Input::FeedMousePosition({110, 190});
  Frame();
  t = Input::GetTouch(0);
  EXPECT_EQ(t.phase, TouchPhase::Moved);
  // The delta is measured from the last frame's position: 110 - 100 and 190 - 200.
  EXPECT_EQ(t.deltaPosition, Vector2(10, -10));
  EXPECT_EQ(Input::lookDelta(), Vector2::zero()) << "a left drag is a touch: only the look area turns the view";
  EXPECT_FALSE(Input::primaryPointerReleased());

  Input::FeedMouseButton(0, false);
  Frame();
  // The ended touch stays listed for one frame so that its phase can be read, and is gone in the
  // next.
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(Input::primaryPointerReleased());
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  Frame();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_FALSE(Input::primaryPointerReleased());

  // Moving without a button held does not look around.
  Input::FeedMousePosition({300, 300});
  Frame();
  EXPECT_EQ(Input::lookDelta(), Vector2::zero());
}

TEST_F(InputTest, FedFingersBeganMovedEndedAndCanceled) {
  // Fed fingers start at 1, since id 0 belongs to the mouse.
  Input::FeedTouch(1, {10, 10}, true);
  Input::FeedTouch(2, {500, 10}, true);
  Frame();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
  Input::FeedTouch(1, {15, 12}, true);
  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(5, 2));
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Stationary);
  // A resting finger still gets the frame's time of 0.1, though its position did not change.
  EXPECT_NEAR(Input::GetTouch(1).deltaTime, 0.1f, 1e-4f);
  // The fingers are lifted in reverse order, yet finger 1 stays at index 0. Cancelling ends a
  // touch with its own phase, so it can be told from a normal lift.
  Input::FeedTouch(2, {500, 10}, false, /*cancel=*/true);
  Input::FeedTouch(1, {15, 12}, false);
  Frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Canceled);
  EXPECT_TRUE(Input::primaryPointerReleased());
  Frame();
  EXPECT_EQ(Input::touchCount(), 0);

  LogCapture log;
  Input::FeedTouch(0, {}, true);
  EXPECT_EQ(log.Count(LogSeverity::Error), 1) << "finger 0 is the mouse";
  // Finger 0 was refused above, so no touch exists and index 5 is out of range. The call logs an
  // error and does not stop the test.
  Input::GetTouch(5);
  EXPECT_TRUE(log.Contains(LogSeverity::Error, "Input.GetTouch: index 5 is out of range (touchCount 0)"));
}

struct StickCase {
  std::vector<KeyCode> keys;
  Vector2 expected;
};

// Joins the Input fixture with a parameter, so each key combination runs as a test of its own with
// fresh input state.
class MovementStick : public InputTest, public ::testing::WithParamInterface<StickCase> {};

TEST_P(MovementStick, KeysMapToTheUnitDisc) {
  for (KeyCode k : GetParam().keys) Input::FeedKey(k, true);
  Frame();
  const VirtualJoystick& j = Input::GetJoystick("Movement");
  EXPECT_NEAR(j.value.x, GetParam().expected.x, 1e-5f);
  EXPECT_NEAR(j.value.y, GetParam().expected.y, 1e-5f);
  EXPECT_LE(j.value.magnitude(), 1.0f + 1e-5f);
  // The stick is active exactly when its value is not zero, so opposite keys held together leave
  // it inactive.
  EXPECT_EQ(j.active, GetParam().expected != Vector2::zero());
}

// Two keys at right angles give (1, 1), which shortened to length 1 is about 0.7071 on each axis.
const float D = std::sqrt(0.5f);
// Covers letters and arrows alone and mixed. W and S cancel out, and W with the up arrow gives 1
// and not 2, as both stand for the same direction.
INSTANTIATE_TEST_SUITE_P(
    Keys, MovementStick,
    ::testing::Values(StickCase{{}, {0, 0}}, StickCase{{KeyCode::W}, {0, 1}}, StickCase{{KeyCode::DownArrow}, {0, -1}},
                      StickCase{{KeyCode::A}, {-1, 0}}, StickCase{{KeyCode::RightArrow}, {1, 0}},
                      StickCase{{KeyCode::W, KeyCode::D}, {D, D}}, StickCase{{KeyCode::S, KeyCode::LeftArrow}, {-D, -D}},
                      StickCase{{KeyCode::W, KeyCode::S}, {0, 0}}, StickCase{{KeyCode::W, KeyCode::UpArrow}, {0, 1}}));

TEST_F(InputTest, ReleaseAfterADragIsNotATap) {
  struct Case {
    const char* what;
    bool finger;
    Vector2 travel;  ///< where the pointer goes while held, from the press point
    Vector2 backTo;  ///< where it is let go
    bool dragged;
  };
  // The wobble travels about 7.8 from the press point and still counts as a tap, while 30 is a
  // drag, so the limit lies between them.
  const Case cases[] = {
      {"mouse tap", false, {0, 0}, {0, 0}, false},
      {"mouse wobble", false, {6, -5}, {3, 0}, false},
      {"mouse drag", false, {200, 0}, {200, 0}, true},
      {"mouse drag brought back", false, {0, 40}, {0, 0}, true},
      {"finger tap", true, {2, 2}, {2, 2}, false},
      {"finger drag", true, {-30, 0}, {-30, 0}, true},
  };
  for (const Case& c : cases) {
    // The cases share the static state, so a drag or a finger left from the last one must not leak
    // into this one.
    Input::Reset();
    Vector2 at{400, 300};
    // Sends the same gesture through the mouse or through finger 1, so both are held to the same
    // rules.
    auto point = [&](Vector2 p, bool down) {
      if (c.finger) {
        Input::FeedTouch(1, p, down);
      } else {
        Input::FeedMousePosition(p);
        Input::FeedMouseButton(0, down);
      }
    };
    point(at, true);
    Frame();
    EXPECT_FALSE(Input::primaryPointerDragged()) << c.what;
    point(at + c.travel, true);
    Frame();
    EXPECT_EQ(Input::primaryPointerDragged(), c.dragged) << c.what << " while held";
    point(at + c.backTo, false);
    Frame();
    EXPECT_TRUE(Input::primaryPointerReleased()) << c.what;
    // A drag is remembered until the next press. The one by (0, 40) that comes back to its start
    // is 0 away on release and still no tap.
    EXPECT_EQ(Input::primaryPointerDragged(), c.dragged) << c.what << " on release";
    // The next press starts afresh.
    point(at + c.backTo, true);
    Frame();
    point(at + c.backTo, false);
    Frame();
    EXPECT_FALSE(Input::primaryPointerDragged()) << c.what << " next tap";
  }
  // A scripted release has no pointer behind it: always a tap.
  Input::FeedMousePosition({0, 0});
  Input::FeedMouseButton(0, true);
  Frame();
  // Makes a real drag of 300 first, so a drag mark left over from the mouse could show up on the
  // scripted release.
  Input::FeedMousePosition({300, 0});
  Frame();
  Input::FeedMouseButton(0, false);
  Frame();
  // The first frame reports the mouse release and this one clears it, so the release checked below
  // can only be the scripted one.
  Frame();
  Input::FeedRelease();
  Frame();
  EXPECT_TRUE(Input::primaryPointerReleased());
  EXPECT_FALSE(Input::primaryPointerDragged());
}

TEST_F(InputTest, ScriptedStickLookAndRelease) {
  // (3, 4) has length 5, so the direction is kept and the value becomes (0.6, 0.8).
  Input::FeedJoystick("Movement", {3, 4});  // clamped to length 1
  Input::FeedLook({2, -1});
  // Look movement fed within one frame adds up: (2, -1) + (1, 0) = (3, -1).
  Input::FeedLook({1, 0});
  Input::FeedRelease();
  Frame();
  EXPECT_NEAR(Input::GetJoystick("Movement").value.x, 0.6f, 1e-5f);
  EXPECT_NEAR(Input::GetJoystick("Movement").value.y, 0.8f, 1e-5f);
  EXPECT_EQ(Input::lookDelta(), Vector2(3, -1));
  EXPECT_TRUE(Input::primaryPointerReleased());
  Frame();
  EXPECT_NEAR(Input::GetJoystick("Movement").value.y, 0.8f, 1e-5f) << "a scripted stick holds";
  EXPECT_EQ(Input::lookDelta(), Vector2::zero()) << "look is per frame";
  EXPECT_FALSE(Input::primaryPointerReleased());
  Input::FeedJoystick("Movement", {0, 0});
  Input::FeedKey(KeyCode::A, true);
  Frame();
  EXPECT_EQ(Input::GetJoystick("Movement").value, Vector2(-1, 0)) << "zero hands the stick back to the keys";
  // An unknown stick name reads as zero, so callers need not check whether it exists.
  EXPECT_EQ(Input::GetJoystick("Nope").value, Vector2::zero());
  // A stick other than the movement one can be scripted too and turns up under the name it was fed
  // with.
  Input::FeedJoystick("Aim", {0, 1});
  Frame();
  EXPECT_TRUE(Input::GetJoystick("Aim").active);
}

TEST_F(InputTest, FocusLossReleasesEverything) {
  Input::FeedKey(KeyCode::W, true);
  Input::FeedMouseButton(1, true);
  Frame();
  // Once focus is lost the window may never send the releases, and keys would stay stuck. The loss
  // is applied with the next frame and shows as a normal up edge, so code waiting for one still
  // gets it.
  Input::FeedFocusLost();
  Frame();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
  EXPECT_FALSE(Input::GetKey(KeyCode::W));
  EXPECT_FALSE(Input::GetMouseButton(1));
  EXPECT_EQ(Input::GetJoystick("Movement").value, Vector2::zero());
  EXPECT_STREQ(KeyCodeName(KeyCode::LeftShift), "LeftShift");
}

}  // namespace
