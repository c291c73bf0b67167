// The lucky wheel on its real layout over a game with a profile, on the settable clock: the
// free spin's 7-hour wait, the daily video spins, the turning and what a slot pays.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/content/content.h"
#include "engine/core/clock.h"
#include "game/game/content_registration.h"
#include "engine/ui/ui_layout.h"
#include "game/player_data/data_lucky_wheel.h"
#include "game/player_data/data_texture.h"
#include "game/services/ad_manager.h"
#include "screen_test_support.h"
#include "game/ui/lucky_wheel.h"
#include "game/ui/popup_dialog_canvas.h"
#include "game/ui/ui_controller.h"
#include "level_fixture.h"

namespace game::testing {
namespace {

using Tap = engine::UiSystem::TapResult;

class LuckyWheelTest : public LevelFixture {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    engine::Clock::SetFixed({2026, 5, 4, 12, 0, 0});
    MakeLevel(3, 1, 60);
    ui.SetScreenSize(1280, 720);
    table.NumberSpinDaily = 3;
    // Slot by slot: coins, a hat, coins, a skin, coins, a pet, coins, an unknown prize kind.
    table.ListDataRewrds = {{TypeGift::GOLD, 0, 100, 0},  {TypeGift::HAT, 2, 0, 300}, {TypeGift::GOLD, 0, 200, 0},
                            {TypeGift::SKIN, 5, 0, 400},  {TypeGift::GOLD, 0, 300, 0}, {TypeGift::PET, 2, 0, 450},
                            {TypeGift::GOLD, 0, 500, 0},  {static_cast<TypeGift>(7), 0, 900, 900}};
    icons.ListIconHats = {"h0", "h1", "h2"};
    icons.ListIconSkins = {"s0", "s1", "s2", "s3", "s4", "s5"};
    icons.ListIconPets = {"p0", "p1", "p2"};
    icons.IconCoin = "coin";
    icons.IconCoinLuckyWheel = "wheelcoin";
    pdm->numberSpinDaily = table.NumberSpinDaily;
    wheel.dataLuckyWheel = &table;
    wheel.dataTexture = &icons;
    wheel.Attach(*Load("LuckyWheel"));
  }
  void TearDown() override {
    engine::Clock::UseSystem();
    ResetTestAds();
    LevelFixture::TearDown();
  }
  engine::Canvas* Load(const std::string& screen) { return LoadScreenLayout(ui, screen); }
  AdManager* MakeAds(bool available) { return MakeTestAds(*rt, [this] { Step(); }, available); }
  /// Frames of the game and the wheel, the wheel fed real (unscaled) time as the controller does.
  void Run(float seconds) {
    for (float t = 0; t < seconds; t += 1.0f / 60) {
      Step();
      wheel.OnUpdate(1.0f / 60);
    }
  }
  int Gold() { return gm->GetProfile()->GetGold(); }
  /// The slot whose display stands under the pointer (straight up from the centre).
  int SlotAtTop() {
    int best = -1;
    float bestY = -1e9f;
    for (int i = 0; i < LuckyWheel::NUMBER_PIECE_OF_WHEEL; ++i) {
      engine::Vector2 p = wheel.listItemRewards[i].root->rect.anchoredPosition;
      if (std::fabs(p.x) < 1.0f && p.y > bestY) best = i, bestY = p.y;
    }
    return best;
  }
  engine::UiSystem ui;
  DataLuckyWheel table;
  DataTexture icons;
  LuckyWheel wheel;
};

TEST(LuckyWheelSpin, EverySpinTurnsSixFullTurnsAndEndsOnItsSlot) {
  for (float from : {0.0f, 10.0f, 44.9f, 45.0f, 180.0f, 315.0f, 359.5f})
    for (int slot = 0; slot < LuckyWheel::NUMBER_PIECE_OF_WHEEL; ++slot) {
      float to = LuckyWheel::SpinTarget(from, slot);
      EXPECT_GE(from - to, 2160.0f - 1e-3f) << from << " to slot " << slot;
      EXPECT_LT(from - to, 2520.0f) << from << " to slot " << slot;
      float end = std::fmod(std::fmod(to, 360.0f) + 360.0f, 360.0f);
      EXPECT_NEAR(std::fmod(end - 45.0f * slot + 360.0f + 1e-3f, 360.0f), 0.0f, 2e-3f) << from << " to slot " << slot;
    }
}

TEST_F(LuckyWheelTest, TheWheelVisiblyTurnsForThreeSecondsAndStopsWithTheDrawnSlotUnderThePointer) {
  wheel.Show(true, true);
  for (int spin = 0; spin < 3; ++spin) {
    if (spin == 0) ASSERT_EQ(ui.Tap("LuckyWheel/btnFreeSpin"), Tap::Clicked);
    else wheel.StartRotateWheel(false);
    EXPECT_EQ(ui.Tap("LuckyWheel/btnVideoSpin"), Tap::NotInteractable);  // one spin at a time
    float turned = 0, last = wheel.wheelAngle;
    for (int f = 0; f < 179; ++f) {
      wheel.OnUpdate(1.0f / 60);
      turned += std::fabs(wheel.wheelAngle - last);
      last = wheel.wheelAngle;
    }
    EXPECT_TRUE(wheel.IsSpinning()) << "spin " << spin;
    wheel.OnUpdate(2.0f / 60);
    turned += std::fabs(wheel.wheelAngle - last);
    EXPECT_FALSE(wheel.IsSpinning()) << "spin " << spin;
    EXPECT_GE(turned, 2160.0f) << "spin " << spin;
    EXPECT_EQ(SlotAtTop(), wheel.slotWheel) << "spin " << spin;
  }
}

TEST_F(LuckyWheelTest, TheFreeSpinWaitsSevenHours) {
  wheel.Show(true, true);
  EXPECT_TRUE(wheel.btnFreeSpin->interactable);  // the first spin ever is free
  EXPECT_FALSE(wheel.objClockFreeSpin->activeSelf());
  ASSERT_EQ(ui.Tap("LuckyWheel/btnFreeSpin"), Tap::Clicked);
  EXPECT_FALSE(PlayerDataManager::GetFreeSpin());
  EXPECT_FLOAT_EQ(wheel.totalTimeReset, 25200);
  EXPECT_EQ(wheel.txtClockFreeSpin->text, "07H 00M");
  Run(60.05f);
  EXPECT_EQ(wheel.txtClockFreeSpin->text, "06H 59M");
  EXPECT_TRUE(wheel.objClockFreeSpin->activeInHierarchy());
  EXPECT_FALSE(wheel.btnFreeSpin->interactable);

  // Opening again recomputes the wait from the stored time of the spin.
  struct Case {
    int64_t after;
    bool free;
    const char* clock;
  };
  for (Case c : {Case{3600, false, "06H 00M"}, Case{25199, false, "00H 00M"}, Case{25200, true, ""},
                 Case{90000, true, ""}}) {
    engine::Clock::SetFixed(engine::DateTime{2026, 5, 4, 12, 0, 0}.AddSeconds(c.after));
    wheel.Show(false, true);
    wheel.Show(true, true);
    EXPECT_EQ(wheel.btnFreeSpin->interactable, c.free) << c.after;
    EXPECT_EQ(wheel.objClockFreeSpin->activeSelf(), !c.free) << c.after;
    if (!c.free) {
      EXPECT_EQ(wheel.txtClockFreeSpin->text, c.clock) << c.after;
    }
  }
}

TEST_F(LuckyWheelTest, TheLastSecondOfTheWaitGivesTheFreeSpinBackWhileTheWheelIsOpen) {
  PlayerDataManager::SetFreeSpin(false);
  PlayerDataManager::SetTimeLoginSpinFreeWheel(engine::DateTime{2026, 5, 4, 5, 0, 2}.ToString());  // 2 s to go
  wheel.Show(true, true);
  EXPECT_FALSE(wheel.btnFreeSpin->interactable);
  Run(2.1f);
  EXPECT_TRUE(wheel.btnFreeSpin->interactable);
  EXPECT_FALSE(wheel.objClockFreeSpin->activeSelf());
}

TEST_F(LuckyWheelTest, AnUnreadableTimeOfTheLastFreeSpinOffersTheFreeSpin) {
  PlayerDataManager::SetFreeSpin(false);
  PlayerDataManager::SetTimeLoginSpinFreeWheel("yesterday-ish");
  engine::LogCapture log;
  wheel.Show(true, true);
  EXPECT_TRUE(wheel.btnFreeSpin->interactable);
  EXPECT_FALSE(wheel.objClockFreeSpin->activeSelf());
  EXPECT_GE(log.Count(engine::LogSeverity::Warning), 1);
}

TEST_F(LuckyWheelTest, VideoSpinsComeBackEachDayAndASpinTakesOneNeverBelowZero) {
  struct Case {
    const char* lastLogin;  ///< "" never
    int stored;              ///< -1 nothing stored
    int shown;
    bool usable;
  };
  for (Case c : {Case{"", -1, 3, true}, Case{"2026-05-03 23:59:59", 0, 3, true}, Case{"2026-05-04 00:00:01", 0, 0, false},
                 Case{"2026-05-04 08:00:00", 2, 2, true}, Case{"2026-04-30 08:00:00", 1, 3, true}}) {
    PlayerDataManager::SetTimeLoginSpinVideo(c.lastLogin);
    if (c.stored >= 0) PlayerDataManager::SetNumberWatchDailyVideo(c.stored);
    wheel.Show(false, true);
    wheel.Show(true, true);
    EXPECT_EQ(wheel.txtNumberDaily->text, std::to_string(c.shown)) << c.lastLogin;
    EXPECT_EQ(wheel.btnVideoSpin->interactable, c.usable) << c.lastLogin;
  }
  // Same day: a video spin takes one off, and a spin that comes with none left leaves 0.
  for (int left : {2, 1, 0, 0}) {
    int spins = PlayerDataManager::GetNumberWatchVideoSpin();
    wheel.StartRotateWheel(false);
    EXPECT_EQ(pdm->GetNumberWatchDailyVideo(), left);
    EXPECT_EQ(PlayerDataManager::GetNumberWatchVideoSpin(), spins + 1);  // every spin counts toward the bar
    Run(3.1f);
  }
}

TEST_F(LuckyWheelTest, ASlotPaysItsCoinsAnOwnedItemItsReplacementAndANewItemIsWon) {
  PlayerDataManager::SetUnlockSkin(TypeEquipment::SKIN, 5);
  struct Case {
    int slot;
    int coins;
    bool wonItem;
  };
  for (Case c : {Case{0, 100, false}, Case{6, 500, false}, Case{3, 400, false},  // skin 5 already owned
                 Case{1, 0, true}, Case{1, 300, false},                          // the hat, then owned
                 Case{5, 0, true}, Case{7, 0, false}}) {                         // unknown kind: nothing
    int gold = Gold(), offered = LevelFixture::ui->popupRewardsOffered, rewardIndex = PlayerDataManager::GetCurrentIndexRewardEndGame();
    wheel.slotWheel = c.slot;
    wheel.OnCompleteRotate();
    EXPECT_EQ(Gold() - gold, c.coins) << "slot " << c.slot;
    EXPECT_EQ(LevelFixture::ui->popupRewardsOffered - offered, c.wonItem ? 1 : 0) << "slot " << c.slot;
    // Claiming a won item moves the end-of-level reward on too.
    EXPECT_EQ(PlayerDataManager::GetCurrentIndexRewardEndGame() - rewardIndex, c.wonItem ? 1 : 0) << "slot " << c.slot;
  }
  EXPECT_TRUE(PlayerDataManager::GetUnlockSkin(TypeEquipment::HAT, 2));
  EXPECT_TRUE(PlayerDataManager::GetUnlockSkin(TypeEquipment::PET, 2));
  // The slot displays follow: an owned hat shows the wheel coin and its replacement.
  EXPECT_EQ(wheel.listItemRewards[1].iconReward->text, "wheelcoin");
  EXPECT_EQ(wheel.listItemRewards[1].txtNumberCoin->text, "300");
  EXPECT_EQ(wheel.listItemRewards[5].iconReward->text, "coin");
  EXPECT_EQ(wheel.listItemRewards[0].iconReward->text, "wheelcoin");
}

TEST_F(LuckyWheelTest, CountedSpinsReachTheFreeRewardsOnTheBarOnce) {
  table.ListDataReceiveFrees = {{TypeEquipment::COIN, 0, 0, 300}, {TypeEquipment::HAT, 1, 5, 300}, {TypeEquipment::PET, 0, 10, 600}};
  wheel.Init();  // the table changed after the screen was made
  PlayerDataManager::SetNumberWatchVideoSpin(5);
  int gold = Gold(), index = PlayerDataManager::GetCurrentIndexRewardEndGame();
  wheel.Show(true, true);
  EXPECT_TRUE(PlayerDataManager::GetUnlockSkin(TypeEquipment::HAT, 1));
  EXPECT_FALSE(PlayerDataManager::GetUnlockSkin(TypeEquipment::PET, 0));
  // Offered in the reward popup after unlocking, so its claim pays the record's 1000 coins.
  EXPECT_EQ(Gold() - gold, 1000);
  EXPECT_EQ(PlayerDataManager::GetCurrentIndexRewardEndGame(), index + 1);
  EXPECT_FLOAT_EQ(wheel.imgBarProcessWatchVideo->fillAmount, 0.25f);
  EXPECT_EQ(wheel.txtNumberWatchVideo->text, "5");
  ASSERT_GE(wheel.listItemFreeSpin.size(), 3u);
  EXPECT_FLOAT_EQ(wheel.listItemFreeSpin[1]->rect.anchoredPosition.x, wheel.WidthBar * 5 / 20);
  EXPECT_FALSE(wheel.listItemFreeSpin[3]->activeSelf());  // more markers than rewards
  wheel.Init();
  EXPECT_EQ(Gold() - gold, 1000);  // reached once only
}

TEST_F(LuckyWheelTest, AVideoSpinSpinsOnceTheVideoPaysAndNoVideoSaysSoAfterTwoSeconds) {
  PopupDialogCanvas dialog;
  dialog.Attach(*Load("PopupDialogCanvas"));
  AdManager* ads = MakeAds(false);
  wheel.Show(true, true);
  PlayerDataManager::SetFreeSpin(false);
  PlayerDataManager::SetTimeLoginSpinFreeWheel(engine::Clock::Now().ToString());
  wheel.Init();
  ASSERT_EQ(ui.Tap("LuckyWheel/btnVideoSpin"), Tap::Clicked);
  Run(1.9f);
  EXPECT_FALSE(dialog.IsShow());  // still asking, every half second
  EXPECT_FALSE(wheel.btnVideoSpin->interactable);
  Run(0.2f);
  EXPECT_TRUE(dialog.IsShow());
  EXPECT_EQ(dialog.text->text, "No Video!");
  EXPECT_FALSE(wheel.IsSpinning());
  EXPECT_EQ(pdm->GetNumberWatchDailyVideo(), 3);
  EXPECT_TRUE(wheel.btnVideoSpin->interactable);

  ASSERT_EQ(ui.Tap("PopupDialogCanvas/btnClose"), Tap::Clicked);
  // A video fills from now on, and the next load is tried at once rather than after the back-off.
  SetTestVideos(ads, true);
  Run(0.1f);
  ASSERT_EQ(ui.Tap("LuckyWheel/btnVideoSpin"), Tap::Clicked);
  EXPECT_EQ(ui.Tap("LuckyWheel/btnVideoSpin"), Tap::NotInteractable);  // no second video meanwhile
  Run(0.6f);
  EXPECT_TRUE(wheel.IsSpinning());
  EXPECT_EQ(pdm->GetNumberWatchDailyVideo(), 2);
}

TEST(LuckyWheelInTheGame, TheLobbyButtonOpensTheWheelWhoseClockRunsWhileTheGameIsPaused) {
  engine::PlayerPrefs::OpenInMemory();
  engine::PlayerPrefs::DeleteAll();
  engine::Clock::SetFixed({2026, 5, 4, 12, 0, 0});
  {
    engine::Runtime rt;
    engine::ContentDatabase db;
    RegisterGameContent();
    std::string error;
    ASSERT_TRUE(db.Open(HH_CONTENT_DIR, &error)) << error;
    engine::UiSystem ui;
    ui.SetScreenSize(1280, 720);
    rt.BeginBuild();
    auto* go = engine::GameObject::Create("Ui");
    auto* controller = go->AddComponent<UiController>();
    rt.EndBuild(go);
    rt.Step(1.0f / 60);
    ASSERT_NE(controller->LuckeyWheel, nullptr);
    DataLuckyWheel table;  // no game manager here to hold the shipped one
    table.ListDataRewrds.assign(LuckyWheel::NUMBER_PIECE_OF_WHEEL, DataRewardLuckyWheel{TypeGift::GOLD, 0, 10, 0});
    controller->LuckeyWheel->dataLuckyWheel = &table;
    controller->OpenMainLobby(true);
    ASSERT_EQ(ui.Tap("UiMainLobby/btnLuckySpin"), Tap::Clicked);
    ASSERT_TRUE(controller->LuckeyWheel->IsShow());
    ASSERT_EQ(ui.Tap("LuckyWheel/btnFreeSpin"), Tap::Clicked);
    engine::Time::set_timeScale(0);
    for (int i = 0; i < 61 * 60; ++i) rt.Step(1.0f / 60);
    engine::Time::set_timeScale(1);
    EXPECT_FALSE(controller->LuckeyWheel->IsSpinning());
    EXPECT_EQ(controller->LuckeyWheel->txtClockFreeSpin->text, "06H 59M");
  }
  engine::Clock::UseSystem();
  engine::PlayerPrefs::Close();
}

}  // namespace
}  // namespace game::testing
