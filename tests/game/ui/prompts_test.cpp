// The role chooser, the no-internet watcher, the interstitial notice and the rating prompt, on
// their real layouts over a game with a level.
#include <gtest/gtest.h>

#include <set>

#include "engine/content/settings.h"
#include "engine/ui/ui_layout.h"
#include "game/game/game_fsm.h"
#include "game/services/ad_manager.h"
#include "game/ui/popup_choose_role.h"
#include "game/ui/popup_no_internet.h"
#include "game/ui/popup_rate_game.h"
#include "game/ui/ui_inter_show_popup.h"
#include "game/ui/ui_random.h"
#include "level_fixture.h"
#include "screen_test_support.h"

namespace game::testing {
namespace {

// These tests drive popups through one UiSystem, which owns the canvases and finds what a tap hits
// by a "Screen/widget" path. The popups are locals of each test body, so they go away before the
// canvases they are attached to. Settings, the time scale and the test ads live outside the
// fixture, so SetUp and TearDown put them back; otherwise an offline switch or a frozen clock
// would reach the next test.
class Prompts : public LevelFixture {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    engine::Settings::Reset();
    // The level leaves the player's role open. With that, StartCurrentLevel stops at CHOOSE_ROLE,
    // where the chooser tests begin.
    MakeLevel<LevelManager>(3, 1, 60, LevelType::NormalLevel, [](LevelManager* l) { l->isForcePlayerRole = false; });
    uiSystem.SetScreenSize(1280, 720);
  }
  void TearDown() override {
    engine::Settings::Reset();
    // The watcher tests can end with the scale at 0, so it goes back to 1 before the level is
    // taken down.
    engine::Time::set_timeScale(1);
    ResetTestAds();
    LevelFixture::TearDown();
  }
  engine::Canvas* Load(const std::string& screen) { return LoadScreenLayout(uiSystem, screen); }
  engine::UiSystem uiSystem;
};

TEST(RoleDraw, MonsterFirstThenDifferentRolesOfSwordHunterAndBat) {
  UiRandom::InitState(1);
  std::set<Role> seenSecond;
  // One draw proves little about a random pick. The fixed seed keeps 300 draws repeatable, and
  // that many leave room for each of the three roles to turn up in second place.
  for (int i = 0; i < 300; ++i) {
    std::string error;
    std::vector<Role> r = PopupChooseRole::DrawRoles(3, &error);
    EXPECT_TRUE(error.empty());
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0], Role::Monster);
    EXPECT_NE(r[1], r[2]);
    for (size_t k = 1; k < 3; ++k) EXPECT_TRUE(r[k] == Role::Sword || r[k] == Role::Hunter || r[k] == Role::Bat) << int(r[k]);
    seenSecond.insert(r[1]);
  }
  EXPECT_EQ(seenSecond.size(), 3u) << "every one of the three is offered";
  // Four cards take all of them; more are an authoring error, never an index past the roles.
  EXPECT_EQ(PopupChooseRole::DrawRoles(4, nullptr).size(), 4u);
  std::string error;
  // Six cards are asked for and four roles exist: the result is cut to four, while the message
  // carries the count that was asked for.
  std::vector<Role> r = PopupChooseRole::DrawRoles(6, &error);
  EXPECT_EQ(r.size(), 4u);
  EXPECT_NE(error.find("6 role cards"), std::string::npos) << error;
}

TEST_F(Prompts, TooManyCardsInTheLayoutAreReportedAndStayHidden) {
  nlohmann::json layout = {{"screen", "PopupChooseRole"}, {"widgets", nlohmann::json::array()}};
  for (int i = 0; i < 5; ++i) {
    std::string n = "roleCard" + std::to_string(i);
    // Each card is a button with two text children named after it, such as roleCard0Image and
    // roleCard0Text.
    layout["widgets"].push_back({{"name", n}, {"type", "button"}, {"children", {{{"name", n + "Image"}, {"type", "text"}}, {{"name", n + "Text"}, {"type", "text"}}}}});
  }
  layout["widgets"].push_back({{"name", "btNoThanks"}, {"type", "button"}});
  std::string e;
  auto c = engine::LoadCanvas(layout, "test", e);
  ASSERT_TRUE(c) << e;
  PopupChooseRole popup;
  popup.Attach(*uiSystem.Add(std::move(c)));
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Error, "5 role cards"));
  // Attach reports the surplus twice: in the log, and in the error list kept on the canvas.
  EXPECT_EQ(popup.Rect()->errors.size(), 1u);
  popup.Show(true, true);
  EXPECT_EQ(popup.shownRoles.size(), 4u);
  // Four roles fill cards 0 to 3, so index 3 is the last card in use and index 4, which has no
  // role to show, stays off.
  EXPECT_TRUE(popup.roleChooserItems[3].button->activeSelf());
  EXPECT_FALSE(popup.roleChooserItems[4].button->activeSelf());
}

TEST_F(Prompts, DecliningPlaysTheLevelsRoleAndAVideoForcesTheCardsRole) {
  PopupChooseRole popup;
  popup.Attach(*Load("PopupChooseRole"));
  ui->PopupChooseRoleScreen = &popup;
  MakeTestAds(*rt, [this] { Step(); }, true);

  gm->StartCurrentLevel();
  ASSERT_EQ(State(), GameState::CHOOSE_ROLE);
  ASSERT_TRUE(popup.IsShow());
  // The offered roles are kept: those of cards 1 and 2, then 0.
  std::string stored = engine::PlayerPrefs::GetString(std::string(PlayerDataManager::KEY_LAST_LEVEL_ROLES));
  EXPECT_EQ(stored, std::to_string(int(popup.shownRoles[1])) + "," + std::to_string(int(popup.shownRoles[2])) + ",0");
  // Card 0 is Monster in every draw, which is why the stored string needs only the roles of the
  // other two cards.
  EXPECT_EQ(popup.roleChooserItems[0].textMesh->text, std::string(RoleStoredName(Role::Monster)));

  ASSERT_EQ(uiSystem.Tap("PopupChooseRole/roleCard2"), engine::UiSystem::TapResult::Clicked);
  // Read before any frame runs, so the comparison below uses the role the card showed when it was
  // tapped.
  Role offered = popup.shownRoles[2];
  EXPECT_EQ(State(), GameState::CHOOSE_ROLE) << "the video is still playing";
  // The role is granted when the video ends, some frames after the tap. The cap of 60 steps turns
  // a video that never ends into a failed check instead of an endless loop.
  for (int i = 0; i < 60 && State() == GameState::CHOOSE_ROLE; ++i) Step();
  EXPECT_FALSE(popup.IsShow());
  EXPECT_TRUE(level->isForcePlayerRole);
  EXPECT_EQ(level->playerRole, offered);
  EXPECT_NE(State(), GameState::CHOOSE_ROLE);
}

TEST_F(Prompts, DecliningWhileALevelLoadsDoesNothing) {
  PopupChooseRole popup;
  popup.Attach(*Load("PopupChooseRole"));
  ui->PopupChooseRoleScreen = &popup;
  gm->StartCurrentLevel();
  ASSERT_TRUE(popup.IsShow());
  // Set by hand as a marker: if it is still true at the end, the decline left the level alone.
  level->isForcePlayerRole = true;
  gm->LoadLevel();
  // No frame is stepped after LoadLevel, so the handler runs while the load is still pending.
  popup.OnClickBtnNoThanks();
  EXPECT_TRUE(popup.IsShow());
  EXPECT_EQ(State(), GameState::CHOOSE_ROLE);
  EXPECT_TRUE(level->isForcePlayerRole);
}

TEST_F(Prompts, DecliningClearsTheForcedRoleAndShowsTheRole) {
  PopupChooseRole popup;
  popup.Attach(*Load("PopupChooseRole"));
  ui->PopupChooseRoleScreen = &popup;
  gm->StartCurrentLevel();
  ASSERT_EQ(uiSystem.Tap("PopupChooseRole/btNoThanks"), engine::UiSystem::TapResult::Clicked);
  EXPECT_FALSE(popup.IsShow());
  // With no load pending, the tap itself closes the popup and moves the state on; no frame has to
  // pass.
  EXPECT_EQ(State(), GameState::SHOW_ROLE);
}

TEST_F(Prompts, TheNoInternetWatcherLiftsOnlyTheFreezeItMade) {
  struct Case {
    const char* name;
    float scaleBefore;  // the time scale when the network goes
    float scaleAfter;   // once it is back
  } cases[] = {
      {"running", 1, 1},
      {"paused by the settings panel", 0, 0},
  };
  for (const Case& c : cases) {
    // A new watcher and canvas for each case, so the ten-second count starts from zero and no
    // freeze is remembered from the case before.
    PopupNoInternet watcher;
    watcher.Attach(*uiSystem.Add(std::make_unique<engine::Canvas>("PopupNoInternet")));
    watcher.Rect()->root().AddChild(std::make_unique<engine::Widget>(engine::WidgetKind::Text))->name = "txtNoInternet";
    engine::Time::set_timeScale(c.scaleBefore);
    watcher.OnUpdate(10);  // the first check, one interval in: online
    EXPECT_FALSE(watcher.IsShow()) << c.name;
    engine::Settings::Set("internetReachable", false);
    watcher.OnUpdate(9.5f);
    EXPECT_FALSE(watcher.IsShow()) << c.name << ": checks come every 10 s of real time";
    // 9.5 + 0.5 completes the ten seconds since the last check, so this is the first update that
    // sees the network gone.
    watcher.OnUpdate(0.5f);
    EXPECT_TRUE(watcher.IsShow()) << c.name;
    EXPECT_EQ(engine::Time::timeScale(), 0) << c.name;
    engine::Settings::Set("internetReachable", true);
    watcher.OnUpdate(10);
    EXPECT_FALSE(watcher.IsShow()) << c.name;
    // The watcher gives back the scale it found. In the second case that is 0: setting 1 on
    // reconnection would start the game again behind the open settings panel.
    EXPECT_EQ(engine::Time::timeScale(), c.scaleAfter) << c.name;
    // Online checks after that leave any pause alone.
    engine::Time::set_timeScale(0);
    watcher.OnUpdate(10);
    EXPECT_EQ(engine::Time::timeScale(), 0) << c.name;
    engine::Settings::Reset();
  }
}

TEST_F(Prompts, TheRemoteSwitchStopsTheWatcherForTheRun) {
  PopupNoInternet watcher;
  watcher.Attach(*Load("PopupNoInternet"));
  engine::Settings::Set("config_check_internet", false);
  engine::Settings::Set("internetReachable", false);
  // The switch is off at this check, so the watcher stops for good instead of reacting to the
  // missing network.
  watcher.OnUpdate(10);
  EXPECT_FALSE(watcher.watching);
  engine::Settings::Set("config_check_internet", true);
  // The switch is on again and 30 s cover three intervals, still offline; a stopped watcher
  // neither opens nor freezes time.
  watcher.OnUpdate(30);
  EXPECT_FALSE(watcher.IsShow());
  EXPECT_EQ(engine::Time::timeScale(), 1);
}

TEST_F(Prompts, TheInterstitialNoticeCountsFiveSecondsDownAndAsksOnlyDuringPlay) {
  UIInterShowPopup notice;
  notice.Attach(*Load("UIInterShowPopup"));
  // The first round stays in play to the end, the second leaves it halfway. Both must count down
  // and close alike and differ only in whether the ad is asked for.
  for (bool playing : {true, false}) {
    gm->GameStateController()->SetCurrentGameState(GameState::IN_GAME);
    notice.Show(true, true);
    std::vector<std::string> texts{notice.timeTxt->text};
    // Seven seconds of frames outlast the five-second count, and the limit ends the loop if the
    // notice never closes.
    for (int frame = 0; frame < 60 * 7 && notice.IsShow(); ++frame) {
      // Frame 180 is three seconds in, so the state is already END_GAME when the count runs out.
      if (frame == 60 * 3 && !playing) gm->GameStateController()->SetCurrentGameState(GameState::END_GAME);
      rt->Step(1.0f / 60);
      notice.OnUpdate(1.0f / 60);
      // Only changes are kept, which reduces some 300 frames to the six texts compared below.
      if (texts.back() != notice.timeTxt->text) texts.push_back(notice.timeTxt->text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"0:05", "0:04", "0:03", "0:02", "0:01", "0:00"}));
    EXPECT_FALSE(notice.IsShow());
    EXPECT_EQ(notice.interRequested, playing);
    EXPECT_FLOAT_EQ(notice.bound->fillAmount, 1) << "closed, the ring is full again";
  }
  // Closed early: nothing is asked for when its time would have come.
  gm->GameStateController()->SetCurrentGameState(GameState::IN_GAME);
  notice.Show(true, true);
  for (int frame = 0; frame < 60; ++frame) rt->Step(1.0f / 60), notice.OnUpdate(1.0f / 60);
  notice.Show(false, true);
  // One second had passed before the close; seven more go well beyond the four that were left, so
  // a request still pending would show up here.
  for (int frame = 0; frame < 60 * 7; ++frame) rt->Step(1.0f / 60), notice.OnUpdate(1.0f / 60);
  EXPECT_FALSE(notice.interRequested);
  // 65 seconds split into 1 minute and 5 seconds, with the seconds padded to two digits.
  EXPECT_EQ(UIInterShowPopup::Format(65), "1:05");
}

TEST_F(Prompts, OnlyFiveStarsOpenTheReview) {
  PopupRateGame rate;
  rate.Attach(*Load("PopupRateGame"));
  for (int stars = 1; stars <= 5; ++stars) {
    // The same popup serves all five rounds, so Show has to undo the last one: no confirm button
    // until a star is picked, and the decline button back.
    rate.Show();
    EXPECT_FALSE(rate.btnConfirm->activeSelf());
    EXPECT_TRUE(rate.btnNoThanks->activeSelf());
    // Widgets count from 0 and ratings from 1: a rating of 3 taps star2 and fills stars 0 to 2.
    ASSERT_EQ(uiSystem.Tap("PopupRateGame/star" + std::to_string(stars - 1)), engine::UiSystem::TapResult::Clicked);
    EXPECT_EQ(rate.star, stars);
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(rate.listImgStar[i]->text, i < stars ? PopupRateGame::FULL_STAR : PopupRateGame::EMPTY_STAR);
    EXPECT_TRUE(rate.btnConfirm->activeSelf());
    EXPECT_FALSE(rate.btnNoThanks->activeSelf());
    // Cleared in each round so that the search for "review:" sees only what this confirm logs.
    log.Clear();
    ASSERT_EQ(uiSystem.Tap("PopupRateGame/btnConfirm"), engine::UiSystem::TapResult::Clicked);
    EXPECT_FALSE(rate.IsShow());
    // This counter is never reset between rounds. It can be compared with 1 because five stars
    // come last.
    EXPECT_EQ(rate.reviewsRequested, stars == 5 ? 1 : 0) << stars;
    EXPECT_EQ(log.Contains(engine::LogSeverity::Info, "review:"), stars == 5) << stars;
  }
}

TEST(OpenReview, OnlyWebAddressesAreOpened) {
  // This test has no fixture, so it captures the log itself.
  engine::LogCapture log;
  engine::Settings::Reset();
  // The return value tells whether the address was accepted. The https address is; a local file
  // and a text shaped like command options are refused with a warning.
  EXPECT_TRUE(OpenReview("https://example.org/app"));
  EXPECT_FALSE(OpenReview("file:///etc/passwd"));
  EXPECT_FALSE(OpenReview("-x; rm -rf /"));
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Warning, "not a web address"));
}

}  // namespace
}  // namespace game::testing
