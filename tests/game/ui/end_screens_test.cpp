// The win and lose screens on their real layouts, over a game with a level, tapped as a
// player taps them.
#include <gtest/gtest.h>

#include "engine/ui/ui_layout.h"
#include "engine/content/settings.h"
#include "engine/sdk/local_ad_network.h"
#include "game/services/ad_manager.h"
#include "game/ui/ui_level_info.h"
#include "game/services/ad_overlay.h"
#include "game/ui/ui_lose.h"
#include "game/ui/ui_setting.h"
#include "game/ui/waiting_canvas.h"
#include "game/ui/ui_win.h"
#include "level_fixture.h"
#include "screen_test_support.h"

namespace game::testing {
namespace {

class EndScreens : public LevelFixture {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    MakeLevel(3, 1, 60);
    ui.SetScreenSize(1280, 720);
    win.Attach(*Load("UiWin"));
    lose.Attach(*Load("UiLose"));
  }
  engine::Canvas* Load(const std::string& screen) { return LoadScreenLayout(ui, screen); }
  void TearDown() override {
    ResetTestAds();
    LevelFixture::TearDown();
  }
  AdManager* MakeAds(bool available, bool interstitialOnly = false) {
    return MakeTestAds(*rt, [this] { Step(); }, available, interstitialOnly);
  }
  /// Steps the game and the screens together, `seconds` of frames.
  void Run(float seconds) {
    for (float t = 0; t < seconds; t += 1.0f / 60) {
      Step();
      win.OnUpdate(1.0f / 60);
      lose.OnUpdate(1.0f / 60);
    }
  }
  int Gold() { return gm->GetProfile()->GetGold(); }
  engine::UiSystem ui;
  UiWin win;
  UiLose lose;
};

TEST_F(EndScreens, CollectPaysTheGoldOnceAndTheFirstTapDisablesBoth) {
  MakeAds(true);  // a video would be there to pay, were the second tap let through
  win.Show(true, true);
  win.Init(100);
  int before = Gold();
  EXPECT_EQ(ui.Tap("UiWin/btnCollectGold"), engine::UiSystem::TapResult::Clicked);
  EXPECT_EQ(Gold(), before + 100);
  // In the half second before the screen closes, the multiply button pays nothing more.
  EXPECT_EQ(ui.Tap("UiWin/btnX3Coin"), engine::UiSystem::TapResult::NotInteractable);
  win.OnClickBtnX3Coin();  // even when reached without a pointer
  EXPECT_EQ(ui.Tap("UiWin/btnCollectGold"), engine::UiSystem::TapResult::NotInteractable);
  EXPECT_EQ(Gold(), before + 100);
  Run(0.6f);
  EXPECT_FALSE(win.IsShow());
}

TEST_F(EndScreens, TheVideoPaysTheZoneTimesTheGold) {
  MakeAds(true);
  win.Show(true, true);
  win.Init(100);
  win.forceBar.handle->rect.anchoredPosition.x = 250;  // the middle zone: x6
  win.forceBar.StopRunning();
  Run(0.02f);
  // The amount the player reads on the video button is the amount the video pays.
  std::vector<std::string> offered;
  for (const auto& child : win.btnX3Coin->children())
    if (child->activeInHierarchy() && child->text.rfind('+', 0) == 0) offered.push_back(child->text);
  EXPECT_EQ(offered, std::vector<std::string>{"+600"});
  int before = Gold();
  ASSERT_EQ(ui.Tap("UiWin/btnX3Coin"), engine::UiSystem::TapResult::Clicked);
  EXPECT_EQ(ui.Tap("UiWin/btnCollectGold"), engine::UiSystem::TapResult::NotInteractable);
  EXPECT_EQ(Gold(), before);  // the video is still playing
  Run(0.55f);
  EXPECT_EQ(Gold(), before + 600);
  EXPECT_EQ(win.txtValue->text, "+600");
}

TEST_F(EndScreens, WithoutAVideoTheButtonsComeBackAndCollectStillPays) {
  MakeAds(false);
  win.Show(true, true);
  win.Init(100);
  int before = Gold();
  ui.Tap("UiWin/btnX3Coin");
  Run(1);
  EXPECT_EQ(Gold(), before);
  EXPECT_EQ(ui.Tap("UiWin/btnCollectGold"), engine::UiSystem::TapResult::Clicked);
  EXPECT_EQ(Gold(), before + 100);
}

TEST_F(EndScreens, AnInterstitialInPlaceOfTheVideoPaysNothingAndGivesTheChoiceBack) {
  MakeAds(true, true);
  win.Show(true, true);
  win.Init(100);
  int before = Gold();
  ASSERT_EQ(ui.Tap("UiWin/btnX3Coin"), engine::UiSystem::TapResult::Clicked);
  Run(1);
  EXPECT_EQ(Gold(), before);
  EXPECT_EQ(ui.Tap("UiWin/btnCollectGold"), engine::UiSystem::TapResult::Clicked);
  EXPECT_EQ(Gold(), before + 100);
}

TEST_F(EndScreens, ReviveWorksInsideTheTenSecondWindowOnly) {
  MakeAds(true);
  gm->StartCurrentLevel();
  StepUntil(GameState::IN_GAME);
  lose.Show(true, true);
  Run(9.0f);
  EXPECT_LT(lose.imgSkipLevelBg->fillAmount, 1);
  ASSERT_EQ(ui.Tap("UiLose/btnSkipLevel"), engine::UiSystem::TapResult::Clicked);
  bool revived = false;
  auto sub = gm->OnRevive.Subscribe([&] { revived = true; });
  Run(0.8f);  // the video's half second, then the 0.2 s wait
  EXPECT_TRUE(revived);
  EXPECT_FALSE(lose.IsShow());
}

TEST_F(EndScreens, AfterTenSecondsTheReviveIsGoneAndRefused) {
  MakeAds(true);
  lose.Show(true, true);
  Run(10.1f);
  EXPECT_FLOAT_EQ(lose.imgSkipLevelBg->fillAmount, 1);
  EXPECT_EQ(ui.Tap("UiLose/btnSkipLevel"), engine::UiSystem::TapResult::Hidden);
  // Its clock and the hint offering the video leave with it, and all come back on the next loss.
  EXPECT_FALSE(lose.reviveBar->activeInHierarchy());
  EXPECT_FALSE(lose.txtHint->activeInHierarchy());
  lose.Show(false, true);
  lose.Show(true, true);
  EXPECT_TRUE(lose.reviveBar->activeInHierarchy());
  EXPECT_TRUE(lose.txtHint->activeInHierarchy());
  Run(10.1f);
  bool revived = false;
  auto sub = gm->OnRevive.Subscribe([&] { revived = true; });
  lose.OnClickBtnRevive();  // refused at a full bar
  Run(1);
  EXPECT_FALSE(revived);
  EXPECT_TRUE(lose.IsShow());
}

TEST_F(EndScreens, TheWaitOverlayHidesAfterItsTimeOutRestartedByASecondShow) {
  WaitingCanvas wait;
  wait.Attach(*Load("WaitingCanvas"));
  int timedOut = 0;
  wait.Show("", [&] { ++timedOut; }, 15);
  for (int i = 0; i < 10 * 60; ++i) wait.OnUpdate(1.0f / 60);
  wait.Show("", [&] { ++timedOut; }, 15);  // the time-out starts again from here
  for (int i = 0; i < 10 * 60; ++i) wait.OnUpdate(1.0f / 60);
  EXPECT_TRUE(wait.IsShow());
  EXPECT_EQ(timedOut, 0);
  for (int i = 0; i < 6 * 60; ++i) wait.OnUpdate(1.0f / 60);
  EXPECT_FALSE(wait.IsShow());
  EXPECT_EQ(timedOut, 1);
}

TEST_F(EndScreens, SettingsSwitchAndStoreMusicAndSoundAndPauseWhileOpen) {
  UISetting setting;
  setting.Attach(*Load("UISetting"));
  PlayerDataManager::SetMusicSetting(true);
  setting.Open();
  EXPECT_EQ(engine::Time::timeScale(), 0);
  EXPECT_EQ(ui.Tap("UISetting/btnMusic"), engine::UiSystem::TapResult::Clicked);
  EXPECT_FALSE(PlayerDataManager::GetMusicSetting());
  EXPECT_EQ(setting.txtMusic->text, "音乐: 关");
  EXPECT_TRUE(setting.bgMusic->activeSelf());
  EXPECT_EQ(setting.txtSound->text, PlayerDataManager::GetSoundSetting() ? "声音: 开" : "声音: 关");
  EXPECT_EQ(ui.Tap("UISetting/btnCloseSetting"), engine::UiSystem::TapResult::Clicked);
  EXPECT_EQ(engine::Time::timeScale(), 1);
  EXPECT_FALSE(setting.IsShow());
}

TEST_F(EndScreens, TheSettingsRateButtonAsksForTheStorePage) {
  UISetting setting;
  setting.Attach(*Load("UISetting"));
  setting.Open();
  engine::LogCapture log;
  EXPECT_EQ(ui.Tap("UISetting/btnRateUs"), engine::UiSystem::TapResult::Clicked);
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Info, "review:"));
  EXPECT_TRUE(setting.IsShow()) << "rating leaves the panel open";
  setting.Close();
}

}  // namespace
}  // namespace game::testing

namespace game::testing {
namespace {

TEST_F(EndScreens, TheTimeTurnsRedUnderFiveSecondsAndPunchesOncePerChangedText) {
  UILevelInfo info;
  info.Attach(*Load("UILevelInfo"));
  struct Case {
    float left;
    const char* text;
    bool red;
    int punches;
  } cases[] = {
      {65.4f, "01:05", false, 0}, {5.2f, "00:05", false, 0}, {4.9f, "00:04", true, 1},
      {4.3f, "00:04", true, 1},  // the same text: no second punch
      {3.9f, "00:03", true, 2},   {30, "00:30", false, 2},
  };
  for (const Case& k : cases) {
    level->gameTime = k.left;
    info.UpdateTime(*level);
    EXPECT_EQ(info.timeTxt->text, k.text) << k.left;
    EXPECT_EQ(info.timeTxt->color.g < 0.5f, k.red) << k.left;
    EXPECT_EQ(info.timePunches, k.punches) << k.left;
  }
}

}  // namespace
}  // namespace game::testing
