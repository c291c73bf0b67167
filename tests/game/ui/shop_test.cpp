// The character shop and the upgrade panel on their real layouts, over a game with a level,
// tapped as a player taps them. The catalogue is a small one of the test's own, so each
// entry shows one unlock rule.
#include <gtest/gtest.h>

#include "engine/ui/ui_layout.h"
#include "game/player_data/data_shop_skin.h"
#include "game/player_data/data_texture.h"
#include "game/player_data/player_data_manager.h"
#include "game/services/ad_manager.h"
#include "screen_test_support.h"
#include "game/ui/popup_dialog_canvas.h"
#include "game/ui/shop_character.h"
#include "game/ui/ui_upgrade.h"
#include "game/ui/waiting_canvas.h"
#include "level_fixture.h"

namespace game::testing {
namespace {

using B = TypeButtonBehavior;

// Drives the shop by tapping widgets by name, then checks the result in the item widgets, the
// saved player data and the gold. The Shop fixture builds a level, fills a catalogue and icon
// lists, and attaches the popup, the waiting screen and the shop to layouts in one UiSystem. A
// test sets ownership and gold first, calls MakeAds if it needs videos, then opens the shop with
// Show; timed effects move on only while Run steps the frames. Upgrade derives from Shop to reuse
// the same level, gold and ads for the upgrade panel.
DataShop Entry(int id, int flags, int videos = 0, int coins = 0) {
  DataShop d;
  d.idSkin = id;
  // The flags arrive as an int so that a combination such as COIN | VIDEO can be passed; the cast
  // puts it back into the enum's type.
  d.typeUnlock = static_cast<TypeUnlockSkin>(flags);
  d.numberVideoUnlock = videos;
  d.numberCoinUnlock = coins;
  return d;
}

class Shop : public LevelFixture {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    MakeLevel(3, 1, 60);
    ui.SetScreenSize(1280, 720);
    // In every list an entry's id equals its position, so the tests use one number both as the id
    // in PlayerDataManager and as the index of the item widget. Keep that when adding entries, and
    // append rather than insert, because the tests name items by number.
    catalogue.listDataShopHats = {Entry(0, NONE), Entry(1, COIN, 0, 300)};
    catalogue.listDataShopSkins = {Entry(0, NONE),          Entry(1, SPIN),        Entry(2, COIN, 0, 500),
                                   Entry(3, VIDEO, 3),      Entry(4, COIN | VIDEO, 2, 800), Entry(5, SPIN | COIN, 0, 100)};
    catalogue.listDataShopPets = {Entry(0, VIDEO, 1), Entry(1, COIN, 0, 10)};
    catalogue.listDataShopSkills = {Entry(0, NONE), Entry(1, COIN, 0, 10), Entry(2, VIDEO, 3)};
    // One icon for each catalogue entry, in the same order: item 0 of the skins shows "s0".
    icons.ListIconHats = {"h0", "h1"};
    icons.ListIconSkins = {"s0", "s1", "s2", "s3", "s4", "s5"};
    icons.ListIconPets = {"p0", "p1"};
    icons.ListIconSkills = {"k0", "k1", "k2"};
    popup.Attach(*Load("PopupDialogCanvas"));
    wait.Attach(*Load("WaitingCanvas"));
    shop.Attach(*Load("ShopCharacter"));
    // The shop keeps pointers to the fixture's own catalogue and icons. They have to be set before
    // Show, which fills the tabs from them.
    shop.dataShopSkin = &catalogue;
    shop.dataTexture = &icons;
  }
  engine::Canvas* Load(const std::string& screen) { return LoadScreenLayout(ui, screen); }
  // Passes this fixture's Step on to MakeTestAds, which runs it three times after Init. With a
  // load latency of 0 the first loads can be answered in those frames, before the test taps
  // anything.
  AdManager* MakeAds(bool available) { return MakeTestAds(*rt, [this] { Step(); }, available); }
  // Runs after every test, with or without ads: the ad network, the overlay and the settings are
  // shared by the whole process, and a fill rate left behind would reach the next test.
  void TearDown() override {
    ResetTestAds();
    LevelFixture::TearDown();
  }
  // Advances the game first and then the shop and the waiting screen, all by the same 1/60 s, so
  // Run(0.7f) is about 42 frames. The popup and the upgrade panel get no update here; a test that
  // needs the panel to tick calls its OnUpdate itself.
  void Run(float seconds) {
    for (float t = 0; t < seconds; t += 1.0f / 60) {
      Step();
      shop.OnUpdate(1.0f / 60);
      wait.OnUpdate(1.0f / 60);
    }
  }
  // Tabs are numbered 0 hats, 1 skins, 2 pets, 3 skills. The index goes to the layout's widgets,
  // not to the catalogue, so Item(0, 2) is valid although there are only two hats. Nothing checks
  // the range here.
  ItemSkinShop& Item(int tab, int i) { return *shop.listContents[static_cast<size_t>(tab)]->listItems[static_cast<size_t>(i)]; }
  // Asks for the button values 0 to 4 in ascending order, so an expected list must be written in
  // the enum's order too: SPIN before UNLOCK_BY_COIN before UNLOCK_BY_VIDEO.
  std::vector<B> Buttons(int tab, int i) {
    std::vector<B> out;
    for (int b = 0; b < 5; ++b)
      if (Item(tab, i).Shows(static_cast<B>(b))) out.push_back(static_cast<B>(b));
    return out;
  }
  int Gold() { return gm->GetProfile()->GetGold(); }
  // Adds the canvas name to the widget's. The result matters as much as the effect: Clicked means
  // the tap reached the widget, Hidden that it was out of view.
  engine::UiSystem::TapResult Tap(const std::string& widget) { return ui.Tap("ShopCharacter/" + widget); }

  // Declared before the screens because members are destroyed in reverse order: the screens go
  // first, while the canvases they are attached to, and the catalogue and icons the shop points
  // at, still exist.
  engine::UiSystem ui;
  DataShopSkin catalogue;
  DataTexture icons;
  PopupDialogCanvas popup;
  WaitingCanvas wait;
  ShopCharacter shop;
};

TEST_F(Shop, EachItemShowsTheButtonsOfItsFlagsOrItsOwnedState) {
  // Saved before Show, so that the tabs are filled from it. Hat 1 is only unlocked while pet 1 is
  // unlocked and equipped, which gives the two owned states, USE and REMOVE.
  PlayerDataManager::SetUnlockSkin(TypeEquipment::HAT, 1);
  PlayerDataManager::SetIdEquipSkin(TypeEquipment::PET, 1);
  PlayerDataManager::SetUnlockSkin(TypeEquipment::PET, 1);
  shop.Show(true, true);
  struct Case {
    int tab, item;
    std::vector<B> shown;
  } cases[] = {
      {1, 0, {}},                                        // NONE and locked: nothing to do
      {1, 1, {B::SPIN}},
      {1, 2, {B::UNLOCK_BY_COIN}},
      {1, 3, {B::UNLOCK_BY_VIDEO}},
      {1, 4, {B::UNLOCK_BY_COIN, B::UNLOCK_BY_VIDEO}},  // both ways at once
      {1, 5, {B::SPIN, B::UNLOCK_BY_COIN}},
      {0, 1, {B::USE}},                                  // owned, not worn
      {2, 1, {B::REMOVE}},                               // owned and worn
      {3, 0, {B::REMOVE}},                               // skill 0 is given and worn from the start
  };
  for (const Case& c : cases) EXPECT_EQ(Buttons(c.tab, c.item), c.shown) << "tab " << c.tab << " item " << c.item;
  EXPECT_EQ(Item(1, 2).txtCoin->text, "500");
  EXPECT_EQ(Item(1, 0).icon->text, "s0");
  // Two unlock buttons share the row instead of lying on each other.
  EXPECT_LT(Item(1, 4).listBtnBehavior[1]->rect.anchoredPosition.x, Item(1, 4).listBtnBehavior[2]->rect.anchoredPosition.x);
  // Items past the catalogue are hidden, and the tab pages only over what it fills.
  EXPECT_FALSE(Item(0, 2).root->activeSelf());
  // A page holds four items: skin3 can be tapped on the first page and skin4 only on the second.
  // Six skins therefore need two pages, and two hats one.
  EXPECT_EQ(shop.listContents[1]->PageCount(), 2);
  EXPECT_EQ(shop.listContents[0]->PageCount(), 1);
}

TEST_F(Shop, VideosCountUpToTheUnlockAndTheItemIsThenOwnedButNotWorn) {
  MakeAds(true);
  shop.Show(true, true);
  // The shop opens on the hats, so a skin can be tapped only after its tab has been opened.
  ASSERT_EQ(Tap("tabSkin"), engine::UiSystem::TapResult::Clicked);
  EXPECT_EQ(Item(1, 3).txtVideo->text, "Get 0/3");
  for (int watched = 1; watched <= 3; ++watched) {
    ASSERT_EQ(Tap("skin3_btnVideo"), engine::UiSystem::TapResult::Clicked) << "video " << watched;
    EXPECT_TRUE(wait.IsShow());
    // The video takes 0.5 s; the other 0.2 s, about 12 frames, leaves room for the reward to
    // arrive and the waiting screen to close.
    Run(0.7f);  // the stand-in's half second
    EXPECT_FALSE(wait.IsShow());
    EXPECT_EQ(PlayerDataManager::GetNumberWatchVideoSkin(TypeEquipment::SKIN, 3), watched);
    // The third video unlocks the item and takes the video button away, so its label is read only
    // for the first two.
    if (watched < 3) {
      EXPECT_EQ(Item(1, 3).txtVideo->text, "Get " + std::to_string(watched) + "/3");
    }
  }
  EXPECT_EQ(Buttons(1, 3), std::vector<B>{B::USE});
  EXPECT_NE(PlayerDataManager::GetIdEquipSkin(TypeEquipment::SKIN), 3);
  // A skill's count reads without the "Get".
  EXPECT_EQ(Item(3, 2).txtVideo->text, "0/3");
}

TEST_F(Shop, WithoutAVideoTheWaitEndsWithNoVideoAndTheCountStays) {
  MakeAds(false);
  shop.Show(true, true);
  Tap("tabSkin");
  ASSERT_EQ(Tap("skin3_btnVideo"), engine::UiSystem::TapResult::Clicked);
  // The shop keeps asking for a while before it gives up: at 1.5 s it is still waiting, and by 2.2
  // s it has stopped and opened the popup.
  Run(1.5f);
  EXPECT_TRUE(wait.IsShow());  // still asking, every half second
  EXPECT_FALSE(popup.IsShow());
  Run(0.7f);
  EXPECT_FALSE(wait.IsShow());
  EXPECT_TRUE(popup.IsShow());
  EXPECT_EQ(popup.text->text, "No Video!");
  EXPECT_EQ(PlayerDataManager::GetNumberWatchVideoSkin(TypeEquipment::SKIN, 3), 0);
  // The button is still there, so the player can try again later.
  EXPECT_EQ(Buttons(1, 3), std::vector<B>{B::UNLOCK_BY_VIDEO});
}

TEST_F(Shop, CoinsBuyOnlyWhenTheySufficeAndNeverTwice) {
  // One coin below the price of 500. The button stays tappable when the gold is short: the tap
  // counts as Clicked, and it is the handler that refuses and shows the notice.
  PlayerDataManager::SetGold(499);
  shop.Show(true, true);
  Tap("tabSkin");
  ASSERT_EQ(Tap("skin2_btnCoin"), engine::UiSystem::TapResult::Clicked);
  EXPECT_EQ(Gold(), 499);
  EXPECT_FALSE(PlayerDataManager::GetUnlockSkin(TypeEquipment::SKIN, 2));
  EXPECT_TRUE(shop.objNotEnoughtGold->activeSelf());
  Run(2);
  EXPECT_FALSE(shop.objNotEnoughtGold->activeSelf());  // it goes by itself
  // Brings the gold to exactly 500, which is enough: the price may take the balance down to 0.
  gm->GetProfile()->AddGold(1);
  ASSERT_EQ(Tap("skin2_btnCoin"), engine::UiSystem::TapResult::Clicked);
  EXPECT_EQ(Gold(), 0);
  EXPECT_TRUE(PlayerDataManager::GetUnlockSkin(TypeEquipment::SKIN, 2));
  EXPECT_EQ(Buttons(1, 2), std::vector<B>{B::USE});
  EXPECT_NE(PlayerDataManager::GetIdEquipSkin(TypeEquipment::SKIN), 2);
  // A second buy of an owned item, however it is reached, charges nothing.
  gm->GetProfile()->AddGold(500);
  // The coin button is hidden by now, so a tap could not reach it; the handler is called directly.
  // The balance equals the price again, so a second charge would be affordable and would show as
  // 0.
  Item(1, 2).OnClickBtnBehaviour(static_cast<int>(B::UNLOCK_BY_COIN));
  EXPECT_EQ(Gold(), 500);
  Item(1, 2).OnClickBtnBehaviour(7);  // no such button: ignored
  EXPECT_EQ(Buttons(1, 2), std::vector<B>{B::USE});
}

TEST_F(Shop, UseEquipsAndRemoveUnequipsWhileASkillFallsBackToSkillZero) {
  PlayerDataManager::SetUnlockSkin(TypeEquipment::HAT, 1);
  PlayerDataManager::SetUnlockSkin(TypeEquipment::SKILL, 1);
  shop.Show(true, true);
  ASSERT_EQ(Tap("hat1_btnUse"), engine::UiSystem::TapResult::Clicked);
  EXPECT_EQ(PlayerDataManager::GetIdEquipSkin(TypeEquipment::HAT), 1);
  EXPECT_EQ(Buttons(0, 1), std::vector<B>{B::REMOVE});
  ASSERT_EQ(Tap("hat1_btnRemove"), engine::UiSystem::TapResult::Clicked);
  // -1 means that nothing is worn. Hats allow that; a skill does not, as removing skill 1 below
  // puts skill 0 back.
  EXPECT_EQ(PlayerDataManager::GetIdEquipSkin(TypeEquipment::HAT), -1);
  EXPECT_EQ(Buttons(0, 1), std::vector<B>{B::USE});

  Tap("tabSkill");
  ASSERT_EQ(Tap("skill1_btnUse"), engine::UiSystem::TapResult::Clicked);
  EXPECT_EQ(PlayerDataManager::GetIdEquipSkin(TypeEquipment::SKILL), 1);
  EXPECT_EQ(Buttons(3, 0), std::vector<B>{B::USE});  // the tab was reloaded: skill 0 is no longer worn
  ASSERT_EQ(Tap("skill1_btnRemove"), engine::UiSystem::TapResult::Clicked);
  EXPECT_EQ(PlayerDataManager::GetIdEquipSkin(TypeEquipment::SKILL), 0);
  // Fills the tab again from the saved ids, so skill 0, now the equipped one, shows REMOVE.
  shop.ReloadLayoutShopSkill();
  EXPECT_EQ(Buttons(3, 0), std::vector<B>{B::REMOVE});
}

TEST_F(Shop, PagesMoveTheDotsAndATabOpensOnItsFirstPage) {
  shop.Show(true, true);
  Tap("tabSkin");
  auto dot = [&](int i) { return shop.listObjTabBottom[static_cast<size_t>(i)].imgIcon; };
  EXPECT_TRUE(dot(0)->activeSelf() && dot(1)->activeSelf());
  EXPECT_FALSE(dot(2)->activeSelf());
  EXPECT_EQ(dot(0)->color, ElementTabBottom::SELECTED);
  ASSERT_EQ(Tap("btnNextSkin"), engine::UiSystem::TapResult::Clicked);  // two pages of skins
  // The index and the dots change with the tap itself; the page needs the second of frames below
  // to slide into view before its items can be tapped.
  EXPECT_EQ(shop.listContents[1]->currentIndex, 1);
  EXPECT_EQ(dot(1)->color, ElementTabBottom::SELECTED);
  EXPECT_EQ(dot(0)->color, ElementTabBottom::UNSELECTED);
  Run(1);
  EXPECT_EQ(Tap("skin4_btnCoin"), engine::UiSystem::TapResult::Clicked);  // on the second page, now in view
  EXPECT_EQ(Tap("skin0_btnView"), engine::UiSystem::TapResult::Hidden);
  Tap("tabHat");
  EXPECT_TRUE(dot(0)->activeSelf());
  EXPECT_FALSE(dot(1)->activeSelf());  // one page of hats
  EXPECT_EQ(Tap("btnNextHat"), engine::UiSystem::TapResult::Hidden);  // and no arrows to a second
  EXPECT_EQ(Tap("btnPrevHat"), engine::UiSystem::TapResult::Hidden);
  Tap("tabSkin");
  // The skins were left on page 1, so this shows that opening a tab resets its page rather than
  // keeping the old one.
  EXPECT_EQ(shop.listContents[1]->currentIndex, 0);
  EXPECT_FALSE(shop.listContents[0]->IsActive());
}

TEST_F(Shop, APortraitScreenStacksThePreviewOverItemsThatFitItsWidth) {
  // Screen size, then FitToScreen, then Layout: the rectangles read afterwards are those of the
  // last Layout, so reading them earlier would give the previous orientation.
  auto fits = [&](int w, int h) {
    ui.SetScreenSize(w, h);
    shop.FitToScreen(w, h);
    shop.Rect()->Layout(w, h);
    const engine::UiRect &preview = shop.previewArea->screenRect(), &panel = shop.Rect()->Find("panelShop")->screenRect();
    for (const char* name : {"skin0", "skin1", "skin2", "skin3", "tabHat", "tabSkill", "btnNextSkin", "btnBack"}) {
      const engine::UiRect& r = shop.Rect()->Find(name)->screenRect();
      EXPECT_TRUE(r.x >= 0 && r.x + r.w <= w && r.y >= 0 && r.y + r.h <= h) << name << " at " << w << "x" << h;
    }
    // The pair holds copies of both rectangles. With references, the next call would change the
    // earlier results too, and comparing the width before and after the turn would prove nothing.
    return std::pair{preview, panel};
  };
  shop.Show(true, true);
  auto [wide, wideItems] = fits(1280, 720);
  // One unit of tolerance for rounding. Below, y grows downwards, so a preview that ends before
  // the items' y lies above them.
  EXPECT_LE(wide.x + wide.w, wideItems.x + 1);  // side by side
  auto [tall, tallItems] = fits(720, 1280);
  EXPECT_LE(tall.y + tall.h, tallItems.y + 1);  // the preview above the items
  EXPECT_GT(tall.w, 700);
  auto [back, backItems] = fits(1280, 720);     // and back again when the window turns
  EXPECT_EQ(back.w, wide.w);
}

TEST_F(Shop, SpinClosesTheShop) {
  shop.Show(true, true);
  Tap("tabSkin");
  // SPIN only leaves the shop; the skin stays locked, since the tap itself grants nothing.
  ASSERT_EQ(Tap("skin1_btnSpin"), engine::UiSystem::TapResult::Clicked);
  EXPECT_FALSE(shop.IsShow());
  EXPECT_FALSE(PlayerDataManager::GetUnlockSkin(TypeEquipment::SKIN, 1));
}

class Upgrade : public Shop {
 protected:
  void SetUp() override {
    Shop::SetUp();
    // The stats are static and outlive a test, so levels bought in one would raise the prices in
    // the next.
    GameManager::stats = Stats{};
    panel.Attach(*Load("UIUpgrade"));
  }
  UIUpgrade panel;
};

TEST_F(Upgrade, ThePriceGrowsByTheStepAndTheLabelShowsTheNextLevel) {
  struct Case {
    int level, price;
    const char* label;
  } cases[] = {{0, 50, "等级1"}, {1, 100, "等级2"}, {4, 250, "等级5"}};
  // The price is 50 * (level + 1): level 0 costs 50, level 1 costs 100 and level 4 costs 250. The
  // label carries the same level + 1. InitAll has to run after each change, as it is what reads
  // the stats into the items.
  for (const Case& c : cases) {
    GameManager::stats.speed = c.level;
    panel.InitAll();
    EXPECT_EQ(panel.items[0].currentPrice, c.price) << c.level;
    EXPECT_EQ(panel.items[0].txtPrice->text, std::to_string(c.price));
    EXPECT_EQ(panel.items[0].txtLevel->text, c.label);
  }
}

TEST_F(Upgrade, GoldBuysALevelAndEveryItemFollowsTheNewBalance) {
  // 120 covers the first level of either stat at 50 but not a second level of the same one: after
  // one purchase 70 is left against a price of 100.
  PlayerDataManager::SetGold(120);
  panel.Show(true, true);
  UIUpgradeItem& speed = panel.items[0];
  UIUpgradeItem& atk = panel.items[1];
  EXPECT_TRUE(speed.btnAction->activeSelf());
  EXPECT_FALSE(speed.btnWatchVideo->activeSelf());
  ASSERT_EQ(ui.Tap("UIUpgrade/itemAtkSpeed_btnAction"), engine::UiSystem::TapResult::Clicked);
  EXPECT_EQ(Gold(), 70);
  EXPECT_EQ(GameManager::stats.atkSpeed, 1);
  EXPECT_EQ(PlayerDataManager::GetStats().atkSpeed, 1);  // saved
  EXPECT_EQ(atk.currentPrice, 100);
  // 70 coins: the atk item (100) falls to the video; speed (50) stays buyable.
  EXPECT_FALSE(atk.btnAction->activeSelf());
  EXPECT_TRUE(atk.btnWatchVideo->activeSelf());
  EXPECT_TRUE(speed.btnAction->activeSelf());
  atk.UpgradeByGold();  // the hidden button's action refuses
  EXPECT_EQ(Gold(), 70);
  EXPECT_EQ(GameManager::stats.atkSpeed, 1);
}

TEST_F(Upgrade, CoinsThatArriveWhileItIsOpenMakeALevelBuyable) {
  panel.Show(true, true);
  EXPECT_TRUE(panel.items[0].btnWatchVideo->activeSelf());
  gm->GetProfile()->AddGold(60);  // a reward paid in the lobby
  // One update is enough for the open panel to pick up the new balance; 60 covers the 50 that
  // level 0 costs, so the video button gives way to the gold one.
  panel.OnUpdate(1.0f / 60);
  EXPECT_TRUE(panel.items[0].btnAction->activeSelf());
  EXPECT_FALSE(panel.items[0].btnWatchVideo->activeSelf());
}

TEST_F(Upgrade, AVideoRaisesTheLevelAndTheLastStoredLevelSellsNothing) {
  MakeAds(true);
  panel.Show(true, true);
  ASSERT_EQ(ui.Tap("UIUpgrade/itemSpeed_btnWatchVideo"), engine::UiSystem::TapResult::Clicked);
  Run(0.7f);
  EXPECT_EQ(GameManager::stats.speed, 1);
  // One level more than a save may hold would make the stored stats unreadable.
  GameManager::stats.speed = Stats::MAX_LEVEL;
  // Far more gold than a level costs in these tests, so the refusal comes from the level limit and
  // not from the price.
  PlayerDataManager::SetGold(1000000);
  panel.InitAll();
  EXPECT_FALSE(panel.items[0].btnAction->activeSelf());
  EXPECT_FALSE(panel.items[0].btnWatchVideo->activeSelf());
  // Both ways in are called directly because their buttons are hidden: the purchase must keep the
  // gold, and the plain raise, which takes no payment, must stop at the limit as well.
  panel.items[0].UpgradeByGold();
  panel.items[0].Upgrade();
  EXPECT_EQ(GameManager::stats.speed, Stats::MAX_LEVEL);
  EXPECT_EQ(Gold(), 1000000);
}

}  // namespace
}  // namespace game::testing
