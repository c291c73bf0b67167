// The reward popups on their real layouts, over a game with a level, tapped as a player taps
// them: what each button pays, where the end-of-level ladder moves, and the chests' keys.
#include <gtest/gtest.h>

#include <optional>

#include "engine/core/random.h"
#include "engine/ui/ui_layout.h"
#include "game/player_data/data_reward_end_game.h"
#include "game/player_data/data_texture.h"
#include "game/player_data/player_data_manager.h"
#include "engine/content/settings.h"
#include "engine/sdk/local_ad_network.h"
#include "game/services/ad_manager.h"
#include "game/services/ad_overlay.h"
#include "game/ui/item_free_reward.h"
#include "game/ui/popup_chest_key.h"
#include "game/ui/popup_dialog_canvas.h"
#include "game/ui/popup_reward_end_game.h"
#include "game/ui/popup_show_rewards.h"
#include "level_fixture.h"
#include "screen_test_support.h"

namespace game::testing {
namespace {

using Tap = engine::UiSystem::TapResult;
using PDM = PlayerDataManager;

// The tests tap a button, let frames run until the ad network answers, and then read the outcome
// from the profile's gold and keys and from the stored unlocks and ladder position. All four
// popups share one UiSystem, one small icon catalogue and one three-step ladder, so what one popup
// changes is what another shows next. SetUp builds the level first, then fills the catalogue and
// ladder, attaches the popups and creates the ads last.
class RewardPopups : public LevelFixture {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    MakeLevel(3, 1, 60);
    // Item ids index these lists: hat 1 shows "h1", and hat 9 lies past the end, which the tests
    // use as an item the catalogue lacks.
    icons.ListIconHats = {"h0", "h1", "h2"};
    icons.ListIconSkins = {"s0", "s1", "s2"};
    icons.ListIconPets = {"p0", "p1"};
    icons.ListIconSkills = {"k0"};
    icons.IconCoin = "coin";
    // The fields are type, item id, the wins needed to earn it, and coins. The coins are paid in
    // place of an item already owned; for a COIN entry they are the reward itself.
    ladder.Datas = {{TypeEquipment::HAT, 1, 2, 200}, {TypeEquipment::SKIN, 2, 1, 250}, {TypeEquipment::COIN, 0, 1, 500}};
    pdm->dataTextureIcon = &icons;
    pdm->dataRewardEndGame = &ladder;
    ui.SetScreenSize(1280, 720);
    dialog.Attach(*Load("PopupDialogCanvas"));
    reward.Attach(*Load("PopupRewardEndGame"));
    progress.Attach(*Load("PopupShowRewards"));
    chest.Attach(*Load("PopupChestKey"));
    ads = MakeAds(videosAvailable);
  }
  void TearDown() override {
    ResetTestAds();
    LevelFixture::TearDown();
  }
  engine::Canvas* Load(const std::string& screen) { return LoadScreenLayout(ui, screen); }
  AdManager* MakeAds(bool available) { return MakeTestAds(*rt, [this] { Step(); }, available); }
  // Each frame steps the game first, which lets the ads move on, then the two popups that have
  // timed work. The chest popup is not updated here; a test that needs its update calls it
  // directly.
  void Run(float seconds) {
    for (float t = 0; t < seconds; t += 1.0f / 60) {
      Step();
      reward.OnUpdate(1.0f / 60);
      progress.OnUpdate(1.0f / 60);
    }
  }
  int Gold() { return gm->GetProfile()->GetGold(); }
  int Keys() { return gm->GetProfile()->GetKey(); }
  // A widget counts as shown only if its parents are active too; a path that finds nothing counts
  // as not shown.
  bool Shown(const std::string& path) {
    engine::Widget* w = ui.FindPath(path);
    return w && w->activeInHierarchy();
  }
  // The popup is shown first and then given its reward, the order each test relies on.
  void OpenReward(const RewardEndGame& r, TypeDialogReward type) {
    reward.Show(true, true);
    reward.Init(r, type);
  }
  void OpenChest(const RewardEndGame& r) {
    chest.Show(true, true);
    chest.Init(r);
  }
  /// Opens the first closed chest; the coins it paid, or -1 when none was left to tap.
  int OpenNextChest() {
    for (int i = 0; i < PopupChestKey::CHEST_COUNT; ++i) {
      std::string path = "PopupChestKey/btnChest" + std::to_string(i);
      // An opened chest's button is no longer active, so skipping inactive ones finds the next
      // closed chest.
      if (!Shown(path)) continue;
      int before = Gold();
      EXPECT_EQ(ui.Tap(path), Tap::Clicked);
      // The gold is read right after the tap, as a chest pays at once. A chest holding an item
      // gives 0, which differs from the -1 for no chest left.
      return Gold() - before;
    }
    return -1;
  }

  engine::UiSystem ui;
  DataTexture icons;
  DataRewardEndGame ladder;
  PopupDialogCanvas dialog;
  PopupRewardEndGame reward;
  PopupShowRewards progress;
  PopupChestKey chest;
  AdManager* ads = nullptr;
  bool videosAvailable = true;  ///< whether the ad network fills, read when the fixture is set up
};

class RewardPopupsWithoutVideo : public RewardPopups {
 protected:
  void SetUp() override {
    // Must come before the base SetUp, which reads the flag when it creates the ads; set
    // afterwards it would have no effect.
    videosAvailable = false;
    RewardPopups::SetUp();
  }
};

TEST_F(RewardPopups, EachButtonPaysTheRewardOrItsCoinsAndMovesTheLadderOn) {
  struct Case {
    const char* name;
    RewardEndGame r;
    TypeDialogReward type;
    bool owned;
    const char* button;
    int coins;         // paid by the claim
    bool unlocked;     // the item is unlocked and equipped
  };
  // The coins follow from the record. An owned pet worth 300 pays 300 × 2 = 600 through btnX2, an
  // owned item with a coin value of 0 pays nothing, and hat 9 falls back to its 150 because there
  // is no such item to unlock.
  const Case cases[] = {
      {"new hat for a video", {TypeEquipment::HAT, 1, 2, 200}, TypeDialogReward::END_GAME, false, "btnVideo", 0, true},
      {"owned hat for a video pays its coins", {TypeEquipment::HAT, 1, 2, 200}, TypeDialogReward::END_GAME, true, "btnVideo", 200, false},
      {"coin gift claimed", {TypeEquipment::COIN, 0, 0, 500}, TypeDialogReward::LUCKY_WHEEL, false, "btnClaim", 500, false},
      {"owned pet doubled without a video", {TypeEquipment::PET, 1, 0, 300}, TypeDialogReward::LUCKY_WHEEL, true, "btnX2", 600, false},
      {"wheel record with no coin value", {TypeEquipment::SKIN, 2, 0, 0}, TypeDialogReward::LUCKY_WHEEL, true, "btnClaim", 0, false},
      {"an item the catalogue lacks pays its coins", {TypeEquipment::HAT, 9, 0, 150}, TypeDialogReward::LUCKY_WHEEL, false, "btnClaim", 150, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the unlocks and equipped items of the case before, so only c.owned decides what the
    // player has.
    engine::PlayerPrefs::DeleteAll();
    // The ladder starts at step 1 with one win counted. Both numbers then have to change, to 2 and
    // 0, for the checks below to pass.
    PDM::SetCurrentIndexRewardEndGame(1);
    PDM::SetProcessReceiveRewardEndGame(1);
    if (c.owned) PDM::SetUnlockSkin(c.r.Type, c.r.Id);
    log.Clear();
    // Gold carries over from case to case, so the payment is measured as a difference.
    int before = Gold();
    OpenReward(c.r, c.type);
    ASSERT_EQ(ui.Tap(std::string("PopupRewardEndGame/") + c.button), Tap::Clicked);
    Run(0.6f);  // the stand-in's video pays after half a second
    EXPECT_EQ(Gold() - before, c.coins);
    EXPECT_EQ(reward.paidCoins, c.coins);
    // Only the record naming a missing item is an error, said once at the claim.
    EXPECT_EQ(log.Count(engine::LogSeverity::Error), icons.Has(c.r.Type, c.r.Id) ? 0 : 1);
    if (c.r.Type != TypeEquipment::COIN) {
      // An item is unlocked afterwards if it was owned or has just been won, but only one just won
      // is equipped; claiming coins for an owned item leaves the equipment as it was.
      EXPECT_EQ(PDM::GetUnlockSkin(c.r.Type, c.r.Id), c.unlocked || c.owned);
      EXPECT_EQ(PDM::GetIdEquipSkin(c.r.Type) == c.r.Id, c.unlocked);
    }
    // Both forms move the end-of-level ladder on, the wheel's too.
    EXPECT_EQ(PDM::GetCurrentIndexRewardEndGame(), 2);
    EXPECT_EQ(PDM::GetProcessReceiveRewardEndGame(), 0);
    EXPECT_FALSE(reward.IsShow());
    // A late answer from the ad after the popup closed pays nothing more.
    reward.OnRewardedVideo(0);
    reward.OnRewardedVideo(1);
    EXPECT_EQ(Gold() - before, c.coins);
    EXPECT_EQ(PDM::GetCurrentIndexRewardEndGame(), 2);
  }
}

TEST_F(RewardPopups, EachFormShowsOnlyItsOwnButtonsAndWhatAClaimGives) {
  OpenReward({TypeEquipment::HAT, 1, 2, 200}, TypeDialogReward::END_GAME);
  // The hat itself, not coins the claim would not pay.
  EXPECT_EQ(reward.imgIcon->text, "h1");
  EXPECT_FALSE(reward.txtCoinReplace->activeSelf());
  // Hidden means the button exists but is not active in this form, so the tap reaches nothing.
  EXPECT_EQ(ui.Tap("PopupRewardEndGame/btnClaim"), Tap::Hidden);
  EXPECT_EQ(ui.Tap("PopupRewardEndGame/btnX2"), Tap::Hidden);
  reward.OnBackPressed();
  OpenReward({TypeEquipment::HAT, 1, 2, 200}, TypeDialogReward::LUCKY_WHEEL);
  EXPECT_EQ(ui.Tap("PopupRewardEndGame/btnVideo"), Tap::Hidden);
  EXPECT_EQ(ui.Tap("PopupRewardEndGame/btnClose"), Tap::Hidden);
  // Unlocked after the popup opened (the wheel's free rewards do so): the claim now pays
  // coins, and the popup says so.
  PDM::SetUnlockSkin(TypeEquipment::HAT, 1);
  // A few frames are enough: the popup checks ownership again in its update, so the icon and the
  // coin text change without another Init.
  Run(0.05f);
  EXPECT_EQ(reward.imgIcon->text, "coin");
  EXPECT_TRUE(reward.txtCoinReplace->activeSelf());
  EXPECT_EQ(reward.txtCoinReplace->text, "+200");
}

TEST_F(RewardPopups, DecliningLosesTheRewardOnlyWhenTheRemoteSettingSaysSo) {
  for (bool loseIt : {true, false}) {
    SCOPED_TRACE(loseIt);
    PDM::SetCurrentIndexRewardEndGame(0);
    PDM::SetProcessReceiveRewardEndGame(0);
    // The setting decides the step after a decline. When the reward is lost the ladder goes from 0
    // to 1; otherwise it stays at 0 and the same hat can be offered again. Neither way pays coins
    // or unlocks the hat.
    reward.nextRewardUserLoseIt = loseIt;
    int before = Gold();
    OpenReward({TypeEquipment::HAT, 1, 2, 200}, TypeDialogReward::END_GAME);
    ASSERT_EQ(ui.Tap("PopupRewardEndGame/btnClose"), Tap::Clicked);
    EXPECT_FALSE(reward.IsShow());
    EXPECT_EQ(PDM::GetCurrentIndexRewardEndGame(), loseIt ? 1 : 0);
    EXPECT_EQ(PDM::GetProcessReceiveRewardEndGame(), 0);
    EXPECT_EQ(Gold(), before);
    EXPECT_FALSE(PDM::GetUnlockSkin(TypeEquipment::HAT, 1));
  }
}

TEST_F(RewardPopupsWithoutVideo, WithoutAVideoTheRewardPopupSaysSoAndStaysToRetry) {
  OpenReward({TypeEquipment::HAT, 1, 2, 200}, TypeDialogReward::END_GAME);
  // The button accepts the press although no video can play; the refusal comes afterwards, through
  // the dialog.
  ASSERT_EQ(ui.Tap("PopupRewardEndGame/btnVideo"), Tap::Clicked);
  Run(0.6f);
  EXPECT_TRUE(dialog.IsShow());
  EXPECT_EQ(dialog.text->text, "No Video!");
  EXPECT_TRUE(reward.IsShow());
  EXPECT_FALSE(PDM::GetUnlockSkin(TypeEquipment::HAT, 1));
  // The ladder has not moved, so the open popup still offers the same hat for another try.
  EXPECT_EQ(PDM::GetCurrentIndexRewardEndGame(), 0);
}

TEST_F(RewardPopups, EachWinCountsTowardsTheRewardWhichIsOfferedWhenComplete) {
  std::optional<RewardEndGame> offered;
  // Stands in for opening the reward popup and records what would be offered, so an empty value
  // means no offer so far.
  progress.openReward = [&](const RewardEndGame& r) { offered = r; };
  // First win of two: half way, nothing offered.
  progress.Show(true, true);
  EXPECT_EQ(progress.iconReward->text, "h1");
  EXPECT_FALSE(progress.txtCoinReward->activeSelf());
  // The bar fills over time; after 1.1 s it has settled at 1 win of 2, which is 50%.
  Run(1.1f);
  EXPECT_EQ(progress.txtProcessReward->text, "50%");
  EXPECT_FLOAT_EQ(progress.imgProcessReward->fillAmount, 0.5f);
  EXPECT_EQ(PDM::GetProcessReceiveRewardEndGame(), 1);
  EXPECT_FALSE(offered);
  progress.Show(false, true);
  // Second win: complete; the progress is spent at once and the offer follows a second
  // later, even when the popup closed with the win screen before that.
  progress.Show(true, true);
  EXPECT_EQ(PDM::GetProcessReceiveRewardEndGame(), 0);
  Run(0.3f);
  progress.Show(false, true);
  EXPECT_FALSE(offered);
  // 0.3 + 0.8 = 1.1 s since the second win, just past the one-second delay. The delay keeps
  // counting in the update of the closed popup, so that update has to go on being called.
  Run(0.8f);
  ASSERT_TRUE(offered);
  EXPECT_EQ(offered->Type, TypeEquipment::HAT);
  EXPECT_EQ(offered->Id, 1);
}

TEST_F(RewardPopups, AnOwnedOrPastTheEndRewardShowsItsCoinsFromTheStart) {
  PDM::SetUnlockSkin(TypeEquipment::HAT, 1);
  // The ladder has three steps, so 7 is out of range and showing the panel resets the stored index
  // to 0. That step is the hat unlocked above, hence its 200 coins instead of the icon "h1".
  PDM::SetCurrentIndexRewardEndGame(7);  // past the ladder: it starts again
  progress.Show(true, true);
  EXPECT_EQ(PDM::GetCurrentIndexRewardEndGame(), 0);
  EXPECT_EQ(progress.iconReward->text, "coin");
  EXPECT_EQ(progress.iconRewardBg->text, "coin");
  EXPECT_TRUE(progress.txtCoinReward->activeSelf());
  EXPECT_EQ(progress.txtCoinReward->text, "+200");
}

TEST_F(RewardPopups, ThreeKeysOpenThreeCoinChestsThenTheVideoRefillsTwiceAndOnlyOnePrize) {
  bool lobbyBack = false;
  chest.activeMainLobby = [&] { lobbyBack = true; };
  gm->GetProfile()->AddKey(3);
  OpenChest(ladder.Datas[0]);
  // The label reads "No, thanks" until a video has been watched, and "Done" from then on.
  EXPECT_EQ(chest.txtClose->text, "不,谢谢");
  EXPECT_EQ(chest.imgIconReward->text, "h1");
  // Each chest costs one key, so the three keys are gone after this loop. Before a video the
  // chests hold only coins, never the prize.
  for (int i = 0; i < 3; ++i) {
    int coins = OpenNextChest();
    EXPECT_GE(coins, 100);
    EXPECT_LE(coins, 249);
  }
  EXPECT_EQ(Keys(), 0);
  EXPECT_TRUE(Shown("PopupChestKey/btnVideo"));
  EXPECT_TRUE(Shown("PopupChestKey/btnDone"));
  EXPECT_FALSE(Shown("PopupChestKey/btnClose"));
  // No key left: a chest says so and changes nothing.
  int gold = Gold();
  // Chests 0 to 2 were opened in order, so index 3 is still closed. The handler is called
  // directly, and the dialog then says there are not enough keys.
  chest.listChest[3].OnClickBtnChest();
  EXPECT_TRUE(dialog.IsShow());
  EXPECT_EQ(dialog.text->text, "钥匙不足");
  EXPECT_EQ(Gold(), gold);
  EXPECT_TRUE(chest.listChest[3].btnChest->activeSelf());
  dialog.Hide();

  for (int video = 1; video <= 2; ++video) {
    SCOPED_TRACE(video);
    ASSERT_EQ(ui.Tap("PopupChestKey/btnVideo"), Tap::Clicked);
    // The keys arrive when the video ends, not at the tap, so frames have to run before they are
    // counted.
    Run(0.6f);
    EXPECT_EQ(Keys(), 3);
    EXPECT_EQ(chest.NumberWatchVideo, video);
    EXPECT_EQ(chest.txtClose->text, "完成");
    int coins = OpenNextChest();
    if (video == 1) {
      // The first chest after a video holds the prize: unlocked, not equipped, the ladder on.
      EXPECT_EQ(coins, 0);
      EXPECT_TRUE(PDM::GetUnlockSkin(TypeEquipment::HAT, 1));
      // Unlike the reward popup, which equips what it unlocks, a chest only adds the item to the
      // collection.
      EXPECT_NE(PDM::GetIdEquipSkin(TypeEquipment::HAT), 1);
      EXPECT_EQ(PDM::GetCurrentIndexRewardEndGame(), 1);
    } else {
      // The prize is given once per opening, so the first chest after the second video is a coin
      // chest like the rest.
      EXPECT_GE(coins, 100);
    }
    for (int i = 0; i < 2; ++i) EXPECT_GE(OpenNextChest(), 100);
    EXPECT_EQ(Keys(), 0);
  }
  // After two videos only the close button is left.
  EXPECT_FALSE(Shown("PopupChestKey/btnVideo"));
  EXPECT_FALSE(Shown("PopupChestKey/btnDone"));
  EXPECT_TRUE(Shown("PopupChestKey/btnClose"));
  // Still 1 after the second video: the ladder moved when the prize was handed out, and neither
  // further chests nor further videos move it.
  EXPECT_EQ(PDM::GetCurrentIndexRewardEndGame(), 1);
  ASSERT_EQ(ui.Tap("PopupChestKey/btnClose"), Tap::Clicked);
  EXPECT_FALSE(chest.IsShow());
  EXPECT_TRUE(lobbyBack);
}

TEST_F(RewardPopups, AnOwnedPrizePaysItsCoinsAndClosingGivesUpTheKeysLeft) {
  PDM::SetUnlockSkin(TypeEquipment::HAT, 1);
  gm->GetProfile()->AddKey(1);
  OpenChest(ladder.Datas[0]);
  EXPECT_EQ(chest.imgIconReward->text, "coin");
  OpenNextChest();
  // The single key is spent, and the video brings three more. One opens the prize chest, which
  // leaves the two that closing gives up.
  ASSERT_EQ(ui.Tap("PopupChestKey/btnVideo"), Tap::Clicked);
  Run(0.6f);
  EXPECT_EQ(OpenNextChest(), 200);
  EXPECT_EQ(Keys(), 2);
  ASSERT_EQ(ui.Tap("PopupChestKey/btnClose"), Tap::Clicked);
  EXPECT_EQ(Keys(), 0);
}

TEST_F(RewardPopups, ALevelStartedPastThePopupClosesItKeepingTheKeys) {
  bool lobbyBack = false;
  chest.activeMainLobby = [&] { lobbyBack = true; };
  gm->GetProfile()->AddKey(3);
  gm->GameStateController()->ChangeState(GameState::LOBBY);
  OpenChest(ladder.Datas[0]);
  // The popup follows the game state only in its update, so each state change needs one call
  // before the result can be checked.
  chest.OnUpdate(0.02f);
  EXPECT_TRUE(chest.IsShow());  // in the lobby it stays
  gm->GameStateController()->ChangeState(GameState::PRE_START_GAME);
  chest.OnUpdate(0.02f);
  EXPECT_FALSE(chest.IsShow());
  EXPECT_FALSE(lobbyBack);  // the lobby is not brought back over the level
  // Contrast with the close button, which gives up the keys and calls activeMainLobby. Closing
  // because a level started does neither, so the player can still use the three keys later.
  EXPECT_EQ(Keys(), 3);
}

TEST_F(RewardPopups, ChestCoinsSpanOneHundredTo249) {
  int low = 1000, high = 0;
  for (uint64_t seed = 1; seed <= 60; ++seed) {
    // Sixty seeds with three chests each give 180 draws, repeatable from run to run.
    engine::Random::InitState(seed);
    // Tops the keys up to exactly three, whatever the round before left.
    gm->GetProfile()->AddKey(3 - Keys());
    OpenChest(ladder.Datas[0]);
    for (int i = 0; i < 3; ++i) {
      int c = OpenNextChest();
      // The -1 for no chest left would pull the minimum below 100, so a round that runs out of
      // chests fails the test as well.
      low = std::min(low, c);
      high = std::max(high, c);
    }
    chest.OnBackPressed();
  }
  EXPECT_GE(low, 100);
  EXPECT_LE(high, 249);
  // A draw need not hit 100 or 249 itself, so the two ends are checked with some slack.
  EXPECT_GT(high, 230);  // the top of the range is reached, not cut short
  EXPECT_LT(low, 120);
}

TEST_F(RewardPopups, APopupTakesEveryPressOverTheScreensUnderIt) {
  std::string error;
  auto under = engine::LoadCanvasFile(std::string(HH_CONTENT_DIR) + "/ui/UiWin.json", error);
  ASSERT_TRUE(under);
  engine::Canvas* win = ui.Add(std::move(under));
  ui.Show(*win, true);
  // Clicked here proves the button works by itself, so the Covered results below come from the
  // popup over it and not from the button.
  EXPECT_EQ(ui.Tap("UiWin/btnCollectGold"), Tap::Clicked);
  OpenReward({TypeEquipment::HAT, 1, 2, 200}, TypeDialogReward::END_GAME);
  EXPECT_EQ(ui.Tap("UiWin/btnCollectGold"), Tap::Covered);
  reward.OnBackPressed();
  gm->GetProfile()->AddKey(3);
  OpenChest(ladder.Datas[0]);
  EXPECT_EQ(ui.Tap("UiWin/btnCollectGold"), Tap::Covered);
  chest.OnBackPressed();
  // The progress panel beside the win screen takes no press at all.
  progress.Show(true, true);
  EXPECT_EQ(ui.Tap("UiWin/btnCollectGold"), Tap::Clicked);
}

TEST_F(RewardPopups, AFreeRewardReachedByTheSpinsIsHandedOutOnceAndPlacedOnTheBar) {
  // A bar built by hand: the 600-wide track and the marker are siblings, and the marker has the
  // three children that the item looks up by name.
  engine::Widget bar;
  auto* track = bar.AddChild(std::make_unique<engine::Widget>(engine::WidgetKind::Image));
  track->rect.sizeDelta = {600, 20};
  auto* marker = bar.AddChild(std::make_unique<engine::Widget>());
  for (const char* n : {"icon", "txtNumberSpin", "imgBg"}) marker->AddChild(std::make_unique<engine::Widget>())->name = n;
  struct Case {
    int spins;
    bool owned;
    bool handed;
    int bg;
  };
  // The reward needs 5 spins. With 5 it is handed out; with 4 it is one short and gets background
  // 1; with 9 the pet is already owned, so it keeps background 0 but is not handed out again.
  for (Case c : {Case{5, false, true, 0}, Case{4, false, false, 1}, Case{9, true, false, 0}}) {
    SCOPED_TRACE(c.spins);
    engine::PlayerPrefs::DeleteAll();
    PDM::SetNumberWatchVideoSpin(c.spins);
    if (c.owned) PDM::SetUnlockSkin(TypeEquipment::PET, 1);
    std::optional<RewardEndGame> handed;
    ItemFreeReward item;
    item.openReward = [&](const RewardEndGame& r) {
      handed = r;
      EXPECT_FALSE(PDM::GetUnlockSkin(TypeEquipment::PET, 1));  // opened before the unlock
    };
    // Bind reads the width from the track beside the marker, so the track must be in place and
    // sized before this call.
    item.Bind(*marker);
    EXPECT_FLOAT_EQ(item.WidthBar, 600);
    // The third field is the number of spins needed, the 5 that txtNumberSpin shows.
    item.Init({TypeEquipment::PET, 1, 5, 0});
    EXPECT_EQ(handed.has_value(), c.handed);
    if (handed) {
      EXPECT_EQ(handed->Type, TypeEquipment::PET);
      // The record above has 0 coins; the item puts in 1000 before handing it on, so the popup
      // that opens has an amount to pay if the pet is owned by then.
      EXPECT_EQ(handed->NumberCoinReplace, 1000);
    }
    EXPECT_EQ(PDM::GetUnlockSkin(TypeEquipment::PET, 1), c.handed || c.owned);
    EXPECT_EQ(item.bgIndex, c.bg);
    EXPECT_EQ(item.txtNumberSpin->text, "5");
    EXPECT_EQ(item.icon->text, "coin");
    // A quarter of the 600-wide bar. It is the same with 5, 4 or 9 spins made, so the place
    // follows from the reward's own requirement and not from the player's progress.
    EXPECT_FLOAT_EQ(marker->rect.anchoredPosition.x, 150);
    EXPECT_FLOAT_EQ(marker->rect.anchoredPosition.y, 10);
  }
}

}  // namespace
}  // namespace game::testing
