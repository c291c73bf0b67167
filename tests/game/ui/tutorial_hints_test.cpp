// The tutorial hints: the joystick hand, the how-to-kill swipe and the hint panel.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/ui/ui_layout.h"
#include "game/game/game_fsm.h"
#include "game/ui/tut_hand.h"
#include "game/ui/tutorial_how_to_kill.h"
#include "game/ui/ui_tutorials.h"
#include "game_fixture.h"

namespace game::testing {
namespace {

// Steps the tutorial hints by hand and checks what they do to their widgets. The joystick hand and
// the swipe run alone on bare widgets, with time and stick or release passed as arguments. The
// Hints fixture loads the whole tutorial screen over a game manager, and its Frame sets the game
// state and the mouse, starts an input frame and then updates the screen. That order matters,
// because the screen reacts to the state and touch of the current frame.
TEST(TutHand, TracesItsPathUntilTheStickMovesAndComesBackOnlyWhenEnabledAgain) {
  engine::Widget hand(engine::WidgetKind::Text);
  TutHand t;
  t.transHands = &hand;
  // Two legs of 100 make a path of 200, covered in 2 s, so the hand moves 100 units a second.
  t.listTransPoint = {{0, 0}, {100, 0}, {100, 100}};
  t.Enable();
  EXPECT_TRUE(t.IsActive());
  t.Update(0.5f, {});  // a quarter of the 2 s run: half-way along the first leg
  EXPECT_NEAR(hand.rect.anchoredPosition.x, 50, 1e-3f);
  t.Update(1.0f, {});
  // 1.5 s in all is 150 units: the whole first leg and half of the second. The next step reaches
  // 2.1 s, which wraps to 0.1 s, or 10 units.
  EXPECT_NEAR(hand.rect.anchoredPosition.x, 100, 1e-3f);
  EXPECT_NEAR(hand.rect.anchoredPosition.y, 50, 1e-3f);
  t.Update(0.6f, {});  // round again
  EXPECT_NEAR(hand.rect.anchoredPosition.x, 10, 1e-3f);
  t.Update(1.0f / 60, {0.3f, 0});  // one frame on the stick
  EXPECT_FALSE(t.IsActive());
  // Two seconds with the stick at rest: letting go does not bring the hand back, only Enable does.
  for (int i = 0; i < 120; ++i) t.Update(1.0f / 60, {});
  EXPECT_FALSE(t.IsActive()) << "hidden for good in this level";
  t.Enable();
  EXPECT_TRUE(t.IsActive());
  EXPECT_NEAR(hand.rect.anchoredPosition.x, 0, 1e-3f) << "from the start of its path";
}

TEST(HowToKill, ReplaysEveryRunPlusTwoSecondsUntilTheScreenIsLetGo) {
  engine::Widget hand(engine::WidgetKind::Text), text(engine::WidgetKind::Group);
  Tutorial_HowToKill h;
  h.handRectTransform = &hand;
  h.text = &text;
  h.OnEnter();
  EXPECT_TRUE(text.activeSelf());
  // Each run starts with the hand invisible and three times its size.
  EXPECT_FLOAT_EQ(hand.color.a, 0);
  EXPECT_FLOAT_EQ(hand.rect.scale.x, 3);
  float maxX = -1000, maxAlpha = 0;
  const float dt = 1.0f / 60;
  for (float t = 0; t < 20; t += dt) {
    h.OnUpdate(dt, false);
    // The highest values are kept because the hand moves and fades again within a run, so its
    // state after the loop would not show how far it got. The alpha gets a wider tolerance, as a
    // 1/60 s step can miss the exact peak.
    maxX = std::max(maxX, hand.rect.anchoredPosition.x);
    maxAlpha = std::max(maxAlpha, hand.color.a);
  }
  // Starts 0.2 s in, then every 4.7 s: 0.2, 4.9, 9.6, 14.3 and 19.0.
  EXPECT_EQ(h.Runs(), 5);
  EXPECT_NEAR(maxX, 200, 1e-3f);
  EXPECT_NEAR(maxAlpha, 1, 0.05f);
  // Let go as the next repetition would start: it ends.
  for (float t = 0; t < 5 && h.IsRunning(); t += dt) h.OnUpdate(dt, true);
  EXPECT_FALSE(h.IsRunning());
  EXPECT_EQ(h.Runs(), 5);
  h.OnExit();
  EXPECT_FALSE(text.activeSelf());
}

class Hints : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    MakeGameManager(3);
    // Input is shared by the whole process; a button still held from another test would count as a
    // touch here.
    engine::Input::Reset();
    std::string e;
    auto c = engine::LoadCanvasFile(std::string(HH_CONTENT_DIR) + "/ui/UITutorials.json", e);
    // Stops the set-up before the canvas is dereferenced. After that the UiSystem owns it and the
    // tutorial screen only refers to it.
    ASSERT_TRUE(c) << e;
    tut.Attach(*ui.Add(std::move(c)));
    ASSERT_TRUE(tut.Rect()->errors.empty());
    gm->GetDataLevel().levelType = LevelType::Tutorial;
  }
  // The mouse is fed before NewFrame so that the press belongs to the frame OnUpdate sees. A touch
  // lasts one frame: the next call without it releases the button.
  void Frame(GameState s, bool touch = false) {
    gm->GameStateController()->SetCurrentGameState(s);
    engine::Input::FeedMouseButton(0, touch);
    now += 1.0f / 60;
    engine::Input::NewFrame(now);
    tut.OnUpdate(1.0f / 60);
  }
  // True only when the first two children of the panel are both active.
  bool PanelShown() { return tut.hintPanel->children()[0]->activeSelf() && tut.hintPanel->children()[1]->activeSelf(); }
  engine::UiSystem ui;
  UITutorials tut;
  float now = 0;
};

TEST_F(Hints, ThePanelWaitsForPlayAndVanishesAtTheFirstTouchAfterIt) {
  for (GameState s : {GameState::LOBBY, GameState::CHOOSE_ROLE, GameState::SHOW_ROLE}) {
    Frame(s);
    EXPECT_FALSE(PanelShown()) << int(s);
    Frame(s, true);  // the play button's tap does not count
    Frame(s);
  }
  Frame(GameState::PRE_START_GAME);
  EXPECT_TRUE(PanelShown());
  Frame(GameState::IN_GAME);
  EXPECT_TRUE(PanelShown());
  EXPECT_TRUE(tut.howToKill.IsRunning());
  Frame(GameState::IN_GAME, true);
  EXPECT_FALSE(PanelShown());
  Frame(GameState::IN_GAME);
  Frame(GameState::IN_GAME);
  EXPECT_FALSE(PanelShown()) << "gone for the level";
  Frame(GameState::END_GAME);
  EXPECT_FALSE(tut.howToKill.IsRunning());
  // The next level brings it back.
  Frame(GameState::LOBBY);
  Frame(GameState::IN_GAME);
  EXPECT_TRUE(PanelShown());
  // Levels after the tutorial show no panel.
  gm->GetDataLevel().levelType = LevelType::NormalLevel;
  Frame(GameState::IN_GAME);
  EXPECT_FALSE(PanelShown());
}

TEST_F(Hints, TheJoystickHandIsForTheFirstLevelsOnly) {
  struct Case {
    int displayLevel;
    bool shown;
  } cases[] = {{1, true}, {2, true}, {3, false}, {10, false}};
  for (const Case& c : cases) {
    gm->GetDataLevel().displayLevel = c.displayLevel;
    tut.ActiveTutHand(true);
    EXPECT_EQ(tut.tutHand.IsActive(), c.shown) << c.displayLevel;
    // Hidden again after each case, so the next one cannot pass on what the last one left.
    tut.ActiveTutHand(false);
    EXPECT_FALSE(tut.tutHand.IsActive());
  }
}

}  // namespace
}  // namespace game::testing
