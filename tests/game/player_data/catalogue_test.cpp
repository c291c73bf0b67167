// The catalogue and reward tables: the shipped content loads clean and offers what play needs,
// and records that name missing items or impossible values are logged and skipped.
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../game/game_fixture.h"
#include "engine/content/content.h"
#include "engine/core/log.h"
#include "game/characters/skin_changer.h"
#include "game/game/content_registration.h"
#include "game/player_data/catalogue_check.h"
#include "game/player_data/data_lucky_wheel.h"
#include "game/player_data/data_notification.h"
#include "game/player_data/data_reward_end_game.h"
#include "game/player_data/data_shop_skin.h"
#include "game/player_data/data_texture.h"

namespace game::testing {
namespace {

using engine::LogCapture;
using engine::LogSeverity;

// Takes its set-up from GameFixture; the test below uses the fixture's rt to bracket an object
// build.
class CatalogueContent : public GameFixture {};

// Follows the ids in the start scene to the five tables, then builds the same scene object and
// compares its pointers with those tables. An id changed in start.json is therefore picked up here
// without an edit.
TEST_F(CatalogueContent, ShippedTablesLoadCleanAndCoverWhatPlayNeeds) {
  RegisterGameContent();
  engine::ContentDatabase db;
  std::string error;
  ASSERT_TRUE(db.Open(HH_CONTENT_DIR, &error)) << error;
  // The start scene hands these ids to the player data store.
  std::ifstream in(std::string(HH_CONTENT_DIR) + "/scenes/start.json");
  nlohmann::json start = nlohmann::json::parse(in);
  // Stays null when no object in the scene carries a PlayerDataManager component, which the
  // is_object assertion below turns into a failure before any id is read.
  nlohmann::json fields;
  for (const auto& o : start["objects"])
    for (const auto& c : o.value("components", nlohmann::json::array()))
      if (c.value("type", "") == "PlayerDataManager") fields = c["fields"];
  ASSERT_TRUE(fields.is_object());
  auto* icons = db.GetAsset<DataTexture>(fields["dataTextureIcon"].get<std::string>());
  auto* shop = db.GetAsset<DataShopSkin>(fields["dataShopSkin"].get<std::string>());
  auto* wheel = db.GetAsset<DataLuckyWheel>(fields["dataLuckyWheel"].get<std::string>());
  auto* rewards = db.GetAsset<DataRewardEndGame>(fields["dataRewardEndGame"].get<std::string>());
  auto* noti = db.GetAsset<DataNotification>(fields["dataNotification"].get<std::string>());
  // Has to stop the test on a null, because the tables are dereferenced from here on.
  ASSERT_TRUE(icons && shop && wheel && rewards && noti);
  nlohmann::json startObject;
  for (const auto& o : start["objects"])
    if (o.value("name", "") == "PlayerDataManager") startObject = o;
  {
    // The start scene's store gets the same tables, and the wheel's daily spins.
    rt->BeginBuild();
    // The build runs between BeginBuild and EndBuild, and EndBuild is handed the finished object,
    // so the null check has to come before it.
    engine::GameObject* go = db.BuildObject(startObject, nullptr, "start.json");
    ASSERT_NE(go, nullptr);
    rt->EndBuild(go);
    auto* store = go->GetComponent<PlayerDataManager>();
    ASSERT_NE(store, nullptr);
    // These compare addresses, not contents: the store must point at the very instances GetAsset
    // returned above for the same ids.
    EXPECT_EQ(store->dataRewardEndGame, rewards);
    EXPECT_EQ(store->dataLuckyWheel, wheel);
    EXPECT_EQ(store->dataTextureIcon, icons);
    EXPECT_EQ(store->dataShopSkin, shop);
    EXPECT_EQ(store->dataNotification, noti);
    EXPECT_EQ(store->numberSpinDaily, wheel->NumberSpinDaily);
  }
  LogCapture log;
  // Check returns the number of records it dropped. The error count is tested as well, because a
  // bad value can be logged and corrected without a drop, as a negative NumberSpinDaily is.
  EXPECT_EQ(CatalogueCheck::Check(icons, shop, wheel, rewards, noti), 0);
  EXPECT_EQ(log.Count(LogSeverity::Error), 0);
  EXPECT_EQ(db.errorCount, 0);

  // Every icon is a glyph of the icon font (never an empty rectangle), keys have both looks.
  ASSERT_EQ(icons->ListIconSprKey.size(), 2u);
  // Both lookups are dereferenced, which the size assertion above makes possible: with fewer than
  // two key icons a lookup can answer null.
  EXPECT_NE(*icons->GetIconKey(true), *icons->GetIconKey(false));
  EXPECT_FALSE(icons->IconCoin.empty());
  EXPECT_FALSE(icons->IconCoinLuckyWheel.empty());
  for (TypeEquipment t : {TypeEquipment::HAT, TypeEquipment::SKIN, TypeEquipment::PET, TypeEquipment::SKILL}) {
    SCOPED_TRACE(static_cast<int>(t));
    const std::vector<DataShop>& list = *shop->ListOf(t);
    ASSERT_FALSE(list.empty());
    // The shop offers every item the catalogue draws, once.
    std::set<int> ids;
    // insert().second is false when the id is already in the set, so a skin listed twice fails
    // here and prints its id.
    for (const DataShop& s : list) EXPECT_TRUE(ids.insert(s.idSkin).second) << s.idSkin;
    // Counts up until GetIcon answers null, so the list length need not be known: with three
    // icons, ids 0, 1 and 2 must be on sale and id 3 ends the loop.
    for (int id = 0; icons->GetIcon(t, id); ++id) {
      EXPECT_TRUE(ids.count(id)) << id;
      EXPECT_FALSE(icons->GetIcon(t, id)->empty());
    }
    // Item 0 is the free starter look: owned without terms.
    EXPECT_EQ(list[0].idSkin, 0);
    EXPECT_EQ(list[0].typeUnlock, TypeUnlockSkin::NONE);
  }
  // The skins the shop sells are the looks the characters can wear.
  auto* looks = db.GetAsset<DataTextureSkin>("skins");
  ASSERT_NE(looks, nullptr);
  // Two separate tables describe the skins, icons here and looks there, so a skin added to one has
  // to be added to the other.
  EXPECT_EQ(icons->ListIconSkins.size(), static_cast<size_t>(looks->Count()));

  ASSERT_FALSE(rewards->Datas.empty());
  for (const RewardEndGame& r : rewards->Datas) {
    EXPECT_GT(r.NumberWin, 0) << "a ladder step must take at least one win";
    EXPECT_GT(r.NumberCoinReplace, 0);
  }
  EXPECT_GE(wheel->ListDataRewrds.size(), 2u);
  EXPECT_GE(wheel->NumberSpinDaily, 0);
  // The field that must be positive depends on the type: gold pays Amount, while an item slot
  // leaves Amount unused here and needs a coin value to replace it.
  for (const DataRewardLuckyWheel& r : wheel->ListDataRewrds)
    EXPECT_GT(r.Type == TypeGift::GOLD ? r.Amount : r.NumberCoinReplace, 0);
  for (TypeNoti t : {TypeNoti::Spin, TypeNoti::Open_App}) {
    const DataNoti* n = noti->Get(t);
    ASSERT_NE(n, nullptr);
    EXPECT_FALSE(n->ListTitles.empty());
    EXPECT_FALSE(n->ListContents.empty());
  }
}

// A small catalogue with known bounds: hats 0 to 1, skins 0 to 2, and only id 0 for pets and
// skills. The expected drops in the tests below follow from these sizes, so adding an icon here
// changes their counts.
class CatalogueCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    icons.ListIconHats = {"h0", "h1"};
    icons.ListIconSkins = {"s0", "s1", "s2"};
    icons.ListIconPets = {"p0"};
    icons.ListIconSkills = {"k0"};
    icons.IconCoin = "c";
    icons.ListIconSprKey = {"on", "off"};
  }
  DataTexture icons;
};

// An id outside a list gives nullptr rather than a neighbouring icon. Two cases differ: skill -1
// still answers the first skill icon while -2 answers none, and COIN ignores the id, so 99 gives
// the coin icon.
TEST_F(CatalogueCheckTest, IconLookupsAnswerNoneOutsideTheLists) {
  EXPECT_EQ(*icons.GetIconHat(1), "h1");
  EXPECT_EQ(icons.GetIconHat(2), nullptr);
  EXPECT_EQ(icons.GetIconSkin(-1), nullptr);
  EXPECT_EQ(*icons.GetIconSkill(-1), "k0");
  EXPECT_EQ(icons.GetIconSkill(-2), nullptr);
  EXPECT_EQ(*icons.GetIconKey(true), "on");
  EXPECT_EQ(*icons.GetIconKey(false), "off");
  EXPECT_EQ(*icons.GetIcon(TypeEquipment::COIN, 99), "c");
  EXPECT_EQ(icons.GetIcon(static_cast<TypeEquipment>(9), 0), nullptr);
  DataTexture empty;
  EXPECT_EQ(empty.GetIconKey(false), nullptr);
}

// Feeds each table a mix of good and bad records, then checks the number dropped, the messages
// logged and the survivors in their old order.
TEST_F(CatalogueCheckTest, RecordsNamingMissingItemsOrBadValuesAreLoggedAndSkipped) {
  DataRewardEndGame rewards;
  rewards.Datas = {
      {TypeEquipment::HAT, 1, 2, 100},                   // kept
      {TypeEquipment::HAT, 2, 2, 100},                   // past the hat list
      {TypeEquipment::PET, -1, 2, 100},                  // negative id
      {static_cast<TypeEquipment>(7), 0, 2, 100},        // unknown type
      {TypeEquipment::SKIN, 0, -1, 100},                 // negative wins
      {TypeEquipment::COIN, 1234, 3, 500},               // coins need no catalogue entry: kept
      {TypeEquipment::SKIN, 2, 1, 50},                   // kept
  };
  // Of the five slots below only 100 gold and skin 2 survive; pet 1, the unknown type 3 and the -5
  // gold go.
  DataLuckyWheel wheel;
  wheel.NumberSpinDaily = -2;
  wheel.ListDataRewrds = {{TypeGift::GOLD, 0, 100, 0},
                          {TypeGift::PET, 1, 0, 10},  // no pet 1
                          {static_cast<TypeGift>(3), 0, 100, 0},
                          {TypeGift::SKIN, 2, 0, 10},
                          {TypeGift::GOLD, 0, -5, 0}};
  // The catalogue has one skill, so id 1 is dropped and id 0 stays.
  wheel.ListDataReceiveFrees = {{TypeEquipment::SKILL, 1, 5, 10}, {TypeEquipment::SKILL, 0, 5, 10}};
  DataShopSkin shop;
  // Hat 5 is past the list and unlock type 3 is unknown, which leaves hat 0 and the VIDEO hat 1.
  shop.listDataShopHats = {{0, NONE, 0, 0, 0}, {5, COIN, 0, 100, 0}, {1, static_cast<TypeUnlockSkin>(3), 0, 0, 0},
                           {1, VIDEO, 2, 0, 0}};
  shop.listDataShopPets = {{0, COIN, 0, -1, 0}};
  DataNotification noti;
  // One entry survives: the second Spin is a duplicate, type 5 is unknown, and Open_App has no
  // titles.
  noti.entries = {{TypeNoti::Spin, {"t"}, {"c"}}, {TypeNoti::Spin, {"t2"}, {"c2"}}, {static_cast<TypeNoti>(5), {"t"}, {"c"}},
                  {TypeNoti::Open_App, {}, {"c"}}};

  LogCapture log;
  int dropped = CatalogueCheck::Check(&icons, &shop, &wheel, &rewards, &noti);
  // In order: rewards, wheel slots, free wheel gifts, hats, pets, notifications, which makes 14.
  EXPECT_EQ(dropped, 4 + 3 + 1 + 2 + 1 + 3);
  EXPECT_EQ(log.Count(LogSeverity::Error), dropped + 1);  // + the negative daily spins
  // The index in a message is the record's place in the table before anything was removed, so it
  // can be looked up in the content.
  EXPECT_TRUE(log.Contains(LogSeverity::Error, "DataRewardEndGame.Datas[1]: the catalogue has no HAT 2"));
  EXPECT_TRUE(log.Contains(LogSeverity::Error, "DataShopSkin.HAT[1]: the catalogue has no HAT 5"));

  ASSERT_EQ(rewards.Datas.size(), 3u);
  EXPECT_EQ(rewards.Datas[0].Id, 1);
  EXPECT_EQ(rewards.Datas[1].Type, TypeEquipment::COIN);
  EXPECT_EQ(rewards.Datas[2].Type, TypeEquipment::SKIN);
  ASSERT_EQ(wheel.ListDataRewrds.size(), 2u);
  EXPECT_EQ(wheel.ListDataRewrds[1].Type, TypeGift::SKIN);
  // The negative count is set to 0 and logged, but no record is removed, hence the one error more
  // than drops: 15 against 14.
  EXPECT_EQ(wheel.NumberSpinDaily, 0);
  ASSERT_EQ(wheel.ListDataReceiveFrees.size(), 1u);
  ASSERT_EQ(shop.listDataShopHats.size(), 2u);
  EXPECT_EQ(shop.listDataShopHats[1].typeUnlock, VIDEO);
  EXPECT_TRUE(shop.listDataShopPets.empty());
  ASSERT_EQ(noti.DictDataNoti.size(), 1u);
  // On a duplicate type the first entry wins; "t2" would mean the later one replaced it.
  EXPECT_EQ(noti.Get(TypeNoti::Spin)->ListTitles[0], "t");
  EXPECT_EQ(noti.Get(TypeNoti::Open_App), nullptr);

  // A checked table stays as it is on a second pass.
  log.Clear();
  // Zero drops and zero errors show that the first pass removed the bad records from the tables
  // themselves, including the duplicate notification.
  EXPECT_EQ(CatalogueCheck::Check(&icons, &shop, &wheel, &rewards, &noti), 0);
  EXPECT_EQ(log.Count(LogSeverity::Error), 0);
}

TEST(CatalogueCheckWheel, SlotsAreDrawnUniformlyAndAnEmptyWheelDrawsNone) {
  DataLuckyWheel wheel;
  // An empty wheel answers -1, so a caller must test the id before using it as an index.
  EXPECT_EQ(wheel.GetIdLuckyWheel(), -1);
  wheel.ListDataRewrds.resize(4);
  int counts[4] = {};
  for (int i = 0; i < 4000; ++i) {
    int id = wheel.GetIdLuckyWheel();
    ASSERT_GE(id, 0);
    ASSERT_LT(id, 4);
    ++counts[id];
  }
  // Each slot expects 1000 of the 4000 draws, with a spread of about 27. The limit of 800 lies far
  // below that, so chance alone practically cannot fail the test although it sets no seed.
  for (int c : counts) EXPECT_GT(c, 800);
}

}  // namespace
}  // namespace game::testing
