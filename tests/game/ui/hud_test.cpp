// The play screen's inputs and markers: the look area's speed, swipes, and which prey a
// monster player is pointed at and where the arrow sits.
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/ui/ui_layout.h"
#include "game/characters/character.h"
#include "game/ui/rotation_joystick.h"
#include "game/ui/swipe_manager.h"
#include "game/ui/ui_tracker.h"

namespace game {
namespace {

// Puts the real Hud layout on a 1280x720 screen and binds the look area to its widget, so touches
// go through the same hit testing as in play. isPointerDown and delta are static, which is why the
// tests read them through the class and not through look.
struct LookArea : ::testing::Test {
  engine::UiSystem ui;
  engine::Canvas* hud = nullptr;
  RotationJoystick look;
  void SetUp() override {
    std::string e;
    auto c = engine::LoadCanvasFile(std::string(HH_CONTENT_DIR) + "/ui/Hud.json", e);
    // A layout that fails to load ends SetUp here, and gtest then skips the test body, so hud is
    // not used while null.
    ASSERT_TRUE(c) << e;
    hud = ui.Add(std::move(c));
    ui.SetScreenSize(1280, 720);
    ui.Show(*hud, true);
    look.Bind(*hud->Find("lookArea"));
  }
};

TEST_F(LookArea, ADragReportsScreenSizesPerSecondAStillPressNoneAndAReleaseStopsIt) {
  const float dt = 0.02f;
  ui.PointerDown(3, {1000, 400});
  EXPECT_TRUE(RotationJoystick::isPointerDown);
  ui.PointerMove(3, {1025.6f, 392.8f});  // right and up on the screen
  look.Tick(dt, 1280, 720);
  // 25.6 px in 0.02 s is 1280 px a second, divided by the width of 1280. Each axis is divided by
  // its own screen size, so y gives 7.2 / 0.02 / 720 = 0.5.
  EXPECT_NEAR(RotationJoystick::delta.x, 25.6f / dt / 1280, 1e-4f);  // 1 screen width a second
  EXPECT_NEAR(RotationJoystick::delta.y, 7.2f / dt / 720, 1e-4f);    // up is positive
  // No move came since the last tick, so the speed falls to zero while the press itself goes on.
  look.Tick(dt, 1280, 720);
  EXPECT_EQ(RotationJoystick::delta, engine::Vector2::zero()) << "held still: no turn, still down";
  EXPECT_TRUE(RotationJoystick::isPointerDown);
  // The finger did move, by 0.005 px, yet exactly zero is expected: speeds this small are cut off,
  // not passed on.
  ui.PointerMove(3, {1025.605f, 392.8f});  // far slower than 0.01 screens a second over a long frame
  look.Tick(1.0f, 1280, 720);
  EXPECT_EQ(RotationJoystick::delta, engine::Vector2::zero());

  // A second finger on the area does not take it over, and its release does not end the first.
  ui.PointerDown(4, {900, 300});
  // A 300 px move that would give a large delta if finger 4 were followed.
  ui.PointerMove(4, {1200, 300});
  ui.PointerUp(4, {1200, 300});
  EXPECT_TRUE(RotationJoystick::isPointerDown);
  look.Tick(dt, 1280, 720);
  EXPECT_EQ(RotationJoystick::delta, engine::Vector2::zero());

  // About 74 px further by finger 3 turns the view again, which shows that it kept the area after
  // finger 4 was lifted.
  ui.PointerMove(3, {1100, 392.8f});
  look.Tick(dt, 1280, 720);
  EXPECT_GT(RotationJoystick::delta.x, 0);
  ui.PointerUp(3, {1100, 392.8f});
  EXPECT_FALSE(RotationJoystick::isPointerDown);
  // Zero right after the release, with no Tick in between to clear it.
  EXPECT_EQ(RotationJoystick::delta, engine::Vector2::zero());
}

TEST_F(LookArea, APressOnTheJoystickNeverTurnsTheViewAndHidingTheAreaLetsGo) {
  engine::Widget* stick = hud->Find("Movement");
  ui.Raycast({0, 0});
  engine::Vector2 at = stick->screenRect().center();
  // The press decides who owns the finger: it starts on the stick, so crossing the look area later
  // must not count as a look drag.
  ui.PointerDown(1, at);
  ui.PointerMove(1, at + engine::Vector2{900, 0});  // dragged over the look area
  look.Tick(0.02f, 1280, 720);
  EXPECT_FALSE(RotationJoystick::isPointerDown);
  EXPECT_EQ(RotationJoystick::delta, engine::Vector2::zero());
  ui.PointerUp(1, at);

  ui.PointerDown(2, {1000, 400});
  ui.PointerMove(2, {1100, 400});
  look.Tick(0.02f, 1280, 720);
  ASSERT_GT(RotationJoystick::delta.x, 0);
  // The end of play hides the area mid-drag: nothing may keep turning the view.
  ui.Show(*hud, false);
  // Finger 2 is never lifted and no Tick follows, so SetShown(false) has to clear both the press
  // and the last speed by itself.
  look.SetShown(false);
  EXPECT_FALSE(RotationJoystick::isPointerDown);
  EXPECT_EQ(RotationJoystick::delta, engine::Vector2::zero());
}

TEST_F(LookArea, AScriptedDragTurnsForOneFrameOnly) {
  look.SetShown(true);
  // The drag is in pixels with up positive, unlike PointerMove, where a smaller y is up. 128 /
  // 1280 = 0.1 of the width in 0.05 s gives 2 a second, and -36 / 720 = -0.05 gives -1.
  look.ScriptedDrag({128, -36});  // a tenth of the width right, a twentieth of the height down
  look.Tick(0.05f, 1280, 720);
  EXPECT_NEAR(RotationJoystick::delta.x, 0.1f / 0.05f, 1e-4f);
  EXPECT_NEAR(RotationJoystick::delta.y, -0.05f / 0.05f, 1e-4f);
  // The drag was used up by the first tick, so without a new one the turning ends.
  look.Tick(0.05f, 1280, 720);
  EXPECT_EQ(RotationJoystick::delta, engine::Vector2::zero());
}

TEST(Swipes, EachAxisPastTheThresholdFiresWithinTheTimeLimit) {
  // The letters in fired also fix the order: a diagonal swipe reports its horizontal direction
  // before its vertical one. Here a positive y is up.
  struct Case {
    engine::Vector2 move;
    float seconds;
    const char* fired;
  } cases[] = {
      {{60, -70}, 1, "RD"},  // right and down at once
      {{-60, 0}, 1, "L"},    {{0, 51}, 1, "U"}, {{40, -50}, 1, ""},  // 50 is not past the threshold
      {{300, 0}, 10, "R"},   {{300, 0}, 10.5f, ""},                  // too slow to be a swipe
  };
  for (const Case& k : cases) {
    // A new manager for each row, so no press or subscription carries over to the next.
    SwipeManager s;
    std::string fired;
    auto a = s.OnSwipeRight.Subscribe([&] { fired += "R"; });
    auto b = s.OnSwipeLeft.Subscribe([&] { fired += "L"; });
    auto c = s.OnSwipeUp.Subscribe([&] { fired += "U"; });
    auto d = s.OnSwipeDown.Subscribe([&] { fired += "D"; });
    s.Press({500, 500}, 3);
    // The press is at 3 s, not 0, so the limit has to be measured from the press. A release 10 s
    // later still counts and one 10.5 s later does not.
    s.Release(engine::Vector2{500, 500} + k.move, 3 + k.seconds);
    EXPECT_EQ(fired, k.fired) << k.move.x << "," << k.move.y << " in " << k.seconds << " s";
  }
}

TEST(Swipes, AMouseDragReadThroughInputIsASwipe) {
  engine::Runtime rt;
  // Input is shared by the whole process, so it is cleared before the drag and again after it.
  engine::Input::Reset();
  SwipeManager s;
  int right = 0;
  auto sub = s.OnSwipeRight.Subscribe([&] { ++right; });
  // Each step feeds the device state, starts a new frame and only then lets the manager read it:
  // press, move, release. The drag is 200 px along x and 10 px along y, so only the x axis passes
  // the threshold.
  engine::Input::FeedMousePosition({100, 100});
  engine::Input::FeedMouseButton(0, true);
  engine::Input::NewFrame(0.1f);
  s.Update();
  engine::Input::FeedMousePosition({300, 110});
  engine::Input::NewFrame(0.2f);
  s.Update();
  engine::Input::FeedMouseButton(0, false);
  engine::Input::NewFrame(0.3f);
  s.Update();
  EXPECT_EQ(right, 1);
  engine::Input::Reset();
}

struct Prey : ::testing::Test {
  engine::Runtime rt;
  // Sets the fields that Tracks judges by directly on a new character. The runtime holds the
  // object; the tests do not delete the pointer.
  Character* Make(Role role, bool alive = true, bool canDie = true) {
    auto* go = engine::GameObject::Create("c");
    auto* c = go->AddComponent<Character>();
    c->role = role;
    c->isAlive = alive;
    c->canDie = canDie;
    return c;
  }
};

TEST_F(Prey, OnlyAMonsterPlayerIsPointedAtLivingKillableNonMonsters) {
  Character* monster = Make(Role::Monster);
  Character* human = Make(Role::Human);
  // The refused rows for the monster player each spoil one condition of an accepted pair. The last
  // row passes no player at all, and the human is still tracked then.
  struct Case {
    const char* what;
    Character* player;
    Character* other;
    bool tracked;
  } cases[] = {
      {"a human for a monster", monster, human, true},
      {"a sword bearer for a monster", monster, Make(Role::Sword), true},
      {"a dead human", monster, Make(Role::Human, false), false},
      {"a human who cannot die", monster, Make(Role::Human, true, false), false},
      {"another monster", monster, Make(Role::Monster), false},
      {"the player itself", monster, monster, false},
      {"anyone for a human player", human, Make(Role::Human), false},
      {"a human with no player", nullptr, human, true},
  };
  for (const Case& k : cases) EXPECT_EQ(UITracker::Tracks(k.player, *k.other), k.tracked) << k.what;
}

TEST(PreyArrow, ShownOnlyPastTheWidenedViewOnTheEdgeTowardsTheTarget) {
  // v is a viewport point: 0 to 1 across the screen, with z the depth, negative behind the camera.
  // Edges count 0 top, 1 right, 2 bottom, 3 left. A point behind is shown even with x and y inside
  // the screen, and x 0.8 there gives edge 3, not 1.
  struct Case {
    const char* what;
    engine::Vector3 v;
    bool shown;
    int edge;
  } cases[] = {
      {"on screen", {0.5f, 0.5f, 5}, false, 0},
      {"just past the right edge", {1.05f, 0.5f, 5}, false, 0},
      {"well past the right edge", {1.2f, 0.5f, 5}, true, 1},
      {"above", {0.5f, 1.5f, 5}, true, 0},
      {"below left, mostly below", {0.3f, -2.0f, 5}, true, 2},
      {"behind, mirrored to the right", {0.8f, 0.5f, -5}, true, 3},
  };
  for (const Case& k : cases) {
    engine::Vector2 at;
    int edge = -1;
    bool shown = UITracker::EdgePoint(k.v, 1280, 720, 60, at, edge);
    EXPECT_EQ(shown, k.shown) << k.what;
    // The point and the edge are only checked when an arrow is shown.
    if (!shown) continue;
    EXPECT_EQ(edge, k.edge) << k.what;
    // On the inset edge, inside the area.
    EXPECT_GE(at.x, 60 - 1e-3f) << k.what;
    // With the 60 px inset the arrow stays within 60 to 1220 across (1280 - 60) and 60 to 660
    // along the height (720 - 60).
    EXPECT_LE(at.x, 1220 + 1e-3f) << k.what;
    EXPECT_GE(at.y, 60 - 1e-3f) << k.what;
    EXPECT_LE(at.y, 660 + 1e-3f) << k.what;
    // The bounds above would also accept a point in the middle of the screen, so one coordinate
    // must lie on the border of the inset area.
    bool onEdge = std::fabs(at.x - 60) < 1e-3f || std::fabs(at.x - 1220) < 1e-3f || std::fabs(at.y - 60) < 1e-3f ||
                  std::fabs(at.y - 660) < 1e-3f;
    EXPECT_TRUE(onEdge) << k.what;
  }
}

TEST(PreyArrow, ArrowsOnOneEdgeAreMovedApartWithinIt) {
  // The gap is 50 and the range 10 to 1000. For 990 and 995 the second would go to 1040, is held
  // at 1000, and the first is then pushed back to 950.
  struct Case {
    std::vector<float> in, out;
  } cases[] = {
      {{100, 100, 100}, {100, 150, 200}},  // one place: side by side
      {{300, 100, 120}, {100, 150, 300}},  // in any order
      {{990, 995}, {950, 1000}},           // pushed past the end, back from there
      {{100, 400}, {100, 400}},            // apart already: left alone
  };
  for (const Case& k : cases) {
    std::vector<engine::Vector2> pts;
    for (float x : k.in) pts.push_back({x, 7});
    std::vector<engine::Vector2*> ptrs;
    // Pointers are taken only once pts is full, since a push_back could move its elements and
    // leave them dangling.
    for (auto& p : pts) ptrs.push_back(&p);
    UITracker::Spread(ptrs, 50, 10, 1000);
    std::vector<float> got;
    for (auto& p : pts) got.push_back(p.x);
    // Sorted because only the set of places matters, not which arrow gets which place.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, k.out);
    for (auto& p : pts) EXPECT_EQ(p.y, 7) << "stays on its edge";
  }
}

}  // namespace
}  // namespace game

#include "engine/content/content.h"
#include "game/ui/cooldown_sprite.h"

namespace game {
namespace {

TEST(FloatingBar, FollowsItsCharacterShowsTheFillAndGoesWithIt) {
  engine::Runtime rt;
  engine::ContentDatabase db;
  ASSERT_TRUE(db.Open(HH_CONTENT_DIR));
  engine::UiSystem ui;
  auto* go = engine::GameObject::Create("Boss");
  auto* bar = go->AddComponent<CooldownSprite>();
  // The test loads no layout for the bar: the component makes its own canvas, which is looked for
  // only after some frames have run.
  rt.Run(0.05f, 0.02f);
  ASSERT_NE(bar->canvas(), nullptr);
  EXPECT_TRUE(bar->canvas()->worldSpace());
  EXPECT_TRUE(bar->canvas()->shown());
  EXPECT_TRUE(bar->canvas()->errors.empty());
  bar->SetValue(0.4f);
  EXPECT_FLOAT_EQ(bar->cooldownBar->fillAmount, 0.4f);
  // Values above 1 are clamped to a full bar.
  bar->SetValue(3);
  EXPECT_FLOAT_EQ(bar->cooldownBar->fillAmount, 1);
  go->transform()->set_position({3, 0, 7});
  // The canvas catches up with the character during a frame, so the new position is read after
  // running some.
  rt.Run(0.05f, 0.02f);
  EXPECT_EQ(bar->canvas()->worldPosition, (engine::Vector3{3, bar->heightOffset, 7}));
  go->SetActive(false);
  // Hiding takes effect at once, with no frame in between.
  EXPECT_FALSE(ui.FindCanvas("CooldownSprite")->shown()) << "a hidden character hides its bar";
  engine::Object::Destroy(go);
  rt.Run(0.05f, 0.02f);
  // The bar is destroyed along with its object, so the canvas is looked up by name in the UI
  // system and not through bar.
  EXPECT_EQ(ui.FindCanvas("CooldownSprite"), nullptr);
}

}  // namespace
}  // namespace game
