// The lobby's two gifts on their real layouts: the daily gift's button on the settable clock,
// and the gift box behind a video.
#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/ui/ui_layout.h"
#include "game/player_data/data_shop_skin.h"
#include "game/ui/daily_gift_ui.h"
#include "game/ui/ui_controller.h"
#include "game/ui/ui_main_lobby.h"
#include "level_fixture.h"
#include "screen_test_support.h"

namespace game::testing {
namespace {

using Tap = engine::UiSystem::TapResult;

// Holds the clock at a fixed start so that waits come out to the exact second. The member ui is
// the UiSystem that takes the taps and hides the base fixture's ui, the screen controller, which
// has to be written LevelFixture::ui.
class LobbyGifts : public LevelFixture {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    engine::Clock::SetFixed(start);
    MakeLevel(3, 1, 60);
    ui.SetScreenSize(1280, 720);
  }
  void TearDown() override {
    // The clock is shared by the whole process, so the system time is put back for the tests that
    // follow.
    engine::Clock::UseSystem();
    LevelFixture::TearDown();
  }
  engine::Canvas* Load(const std::string& screen) { return LoadScreenLayout(ui, screen); }
  int Gold() { return gm->GetProfile()->GetGold(); }
  engine::DateTime start{2026, 7, 1, 10, 0, 0};
  engine::UiSystem ui;
};

TEST_F(LobbyGifts, TheDailyGiftPaysThroughTheRewardPopupAndThenShowsItsWait) {
  DailyGiftUI gift;
  gift.Attach(*Load("DailyGiftUI"));
  gift.Show(true, true);
  // The label is refreshed by OnUpdate, so one call of zero length comes before reading it.
  gift.OnUpdate(0);
  EXPECT_EQ(gift.timer->text, "免费!");
  int gold = Gold(), index = PlayerDataManager::GetCurrentIndexRewardEndGame();
  ASSERT_EQ(ui.Tap("DailyGiftUI/btnReward"), Tap::Clicked);
  EXPECT_GE(Gold() - gold, 200);
  EXPECT_LT(Gold() - gold, 500);
  EXPECT_EQ(LevelFixture::ui->popupRewardsOffered, 1);
  // Claiming in the reward popup also moves the end-of-level reward on, whatever offered it.
  EXPECT_EQ(PlayerDataManager::GetCurrentIndexRewardEndGame(), index + 1);
  EXPECT_EQ(gift.timer->text, "5m 0s");
  EXPECT_EQ(ui.Tap("DailyGiftUI/btnReward"), Tap::NotInteractable);
  EXPECT_EQ(DailyGift::Read().OpenTime, 1);  // saved with the gift

  // 300 s of waiting less 175 s leaves 125 s, or 2m 5s. The clock alone decides this: the update
  // below passes just one frame of time.
  engine::Clock::SetFixed(start.AddSeconds(175));
  gift.OnUpdate(1.0f / 60);
  EXPECT_EQ(gift.timer->text, "2m 5s");
  // At exactly 300 s the gift is free again, and the second claim starts a longer wait of 10
  // minutes.
  engine::Clock::SetFixed(start.AddSeconds(300));
  gift.OnUpdate(1.0f / 60);
  EXPECT_EQ(gift.timer->text, "免费!");
  EXPECT_EQ(ui.Tap("DailyGiftUI/btnReward"), Tap::Clicked);
  EXPECT_EQ(gift.timer->text, "10m 0s");
}

TEST_F(LobbyGifts, TheDailyGiftFollowsTheLobby) {
  UiMainLobby lobby;
  lobby.Attach(*Load("UiMainLobby"));
  DailyGiftUI gift;
  gift.Attach(*Load("DailyGiftUI"));
  // The gift is never shown directly here; each OnUpdate copies the lobby's visibility. The lobby
  // is declared first, so it outlives the gift that points to it.
  gift.lobby = &lobby;
  lobby.Show(true, true);
  gift.OnUpdate(0);
  EXPECT_TRUE(gift.IsShow());
  lobby.Show(false, true);
  gift.OnUpdate(0);
  EXPECT_FALSE(gift.IsShow());
  EXPECT_EQ(ui.Tap("DailyGiftUI/btnReward"), Tap::Hidden);
}

TEST_F(LobbyGifts, TheGiftBoxGivesAnItemFirstThenCoinsOnceNothingIsLeftToWin) {
  DataShopSkin shop;
  shop.listDataShopSkins = {{0, TypeUnlockSkin::COIN}, {1, TypeUnlockSkin::SPIN}, {2, TypeUnlockSkin::VIDEO}};
  // Hat 3 can be had from the wheel or for coins, and the SPIN flag alone is enough to keep it out
  // of the gift box.
  shop.listDataShopHats = {{0, TypeUnlockSkin::COIN}, {3, static_cast<TypeUnlockSkin>(TypeUnlockSkin::SPIN | TypeUnlockSkin::COIN)}};
  pdm->dataShopSkin = &shop;
  PlayerDataManager::SetUnlockSkin(TypeEquipment::SKIN, 0);
  UiMainLobby lobby;
  lobby.Attach(*Load("UiMainLobby"));
  lobby.Show(true, true);
  EXPECT_EQ(UiMainLobby::GetIdSkin(), 2);  // 0 is owned, 1 only comes from the wheel
  EXPECT_EQ(UiMainLobby::GetIdHat(), 0);

  int gold = Gold();
  // Calls the reward handler directly, without a tap or a video. Hat 0 is on offer too, but the
  // skin is what gets unlocked.
  lobby.OnRewardGift(1);
  EXPECT_TRUE(PlayerDataManager::GetUnlockSkin(TypeEquipment::SKIN, 2));
  EXPECT_FALSE(PlayerDataManager::GetUnlockSkin(TypeEquipment::SKIN, 1));
  EXPECT_EQ(Gold(), gold);
  EXPECT_FALSE(lobby.btnGift->activeSelf());  // one gift a visit

  PlayerDataManager::SetUnlockSkin(TypeEquipment::HAT, 0);
  // -1 means nothing is left to give, although skin 1 and hat 3 are still locked.
  EXPECT_EQ(UiMainLobby::GetIdSkin(), -1);
  EXPECT_EQ(UiMainLobby::GetIdHat(), -1);
  // The coins are only known to lie between 200 and 999, so many gifts are taken to test the
  // range. Direct calls still pay after the button is hidden.
  for (int i = 0; i < 40; ++i) {
    int before = Gold();
    lobby.OnRewardGift(1);
    EXPECT_GE(Gold() - before, 200);
    EXPECT_LE(Gold() - before, 999);
  }
  EXPECT_FALSE(PlayerDataManager::GetUnlockSkin(TypeEquipment::HAT, 3));
}

}  // namespace
}  // namespace game::testing
