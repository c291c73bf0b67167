/*
 * Exercises the player's saved state, from the stored keys and JSON records up to the manager and
 * the Profile that works on top of them. Most getters and setters are static and go straight to
 * PlayerPrefs, while the level record is also cached inside a manager, so reading it back from
 * storage takes a second manager. Damaged records must fall back to defaults, warn once and leave
 * a backup. The rest covers notifications, the bags that names and AI skins are drawn from, and
 * the date-time record. The prefs and the equip hook are global, so the fixture resets them around
 * each test.
 */
#include "game/player_data/player_data_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/storage/json_utility.h"
#include "engine/storage/player_prefs.h"
#include "game/player_data/profile.h"
#include "game/player_data/serialize_date_time.h"

namespace game {
namespace {

using engine::LogCapture;
using engine::LogSeverity;
using engine::PlayerPrefs;
using PDM = PlayerDataManager;

// Lists the top-level keys in the order they appear in the text. It needs ordered_json, since
// plain nlohmann::json sorts its keys and would hide a change of order.
std::vector<std::string> MemberNames(const std::string& json) {
  std::vector<std::string> names;
  const auto j = nlohmann::ordered_json::parse(json);
  for (auto it = j.begin(); it != j.end(); ++it) names.push_back(it.key());
  return names;
}

class PlayerDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerPrefs::OpenInMemory();
    PlayerPrefs::DeleteAll();
    // Made after the prefs are opened and emptied, so the manager cannot meet values from an
    // earlier test.
    pdm = engine::GameObject::Create("PlayerData")->AddComponent<PlayerDataManager>();
  }
  void TearDown() override {
    // The hook is static, and a test may set a lambda that refers to its own locals; left in
    // place, it would be called after those are gone.
    PlayerDataManager::onEquipChanged = nullptr;
    PlayerPrefs::Close();
  }
  /// A second manager, as on the next launch (its cache starts empty).
  PlayerDataManager* Relaunch() { return engine::GameObject::Create("PlayerData2")->AddComponent<PlayerDataManager>(); }

  // As a member it is constructed before SetUp creates the first game object and destroyed only
  // after TearDown has run.
  engine::Runtime rt;
  PlayerDataManager* pdm = nullptr;
};

// Pins what each getter answers when nothing is stored. Equip ids default to -1 for none, but with
// a Profile made, skill 0 is both unlocked and equipped.
TEST_F(PlayerDataTest, FreshInstallDefaults) {
  Profile profile(pdm);
  EXPECT_EQ(profile.GetGold(), 0);
  EXPECT_EQ(profile.GetKey(), 0);
  EXPECT_EQ(profile.GetNumberPlay(), 0);
  EXPECT_TRUE(PDM::GetSoundSetting());
  EXPECT_TRUE(PDM::GetMusicSetting());
  EXPECT_TRUE(PDM::GetFreeSpin());
  EXPECT_EQ(PDM::GetMaxLevelReached(), 1);
  EXPECT_TRUE(PDM::GetUnlockSkin(TypeEquipment::SKILL, 0));
  EXPECT_EQ(PDM::GetIdEquipSkin(TypeEquipment::SKILL), 0);
  EXPECT_FALSE(PDM::GetUnlockSkin(TypeEquipment::SKILL, 1));
  EXPECT_EQ(PDM::GetIdEquipSkin(TypeEquipment::HAT), -1);
  EXPECT_EQ(PDM::GetNumberWatchVideoSkin(TypeEquipment::SKIN, 2), 0);
  // With no stored count, the getter falls back to the manager's own numberSpinDaily, which is why
  // it is called on an instance.
  EXPECT_EQ(pdm->GetNumberWatchDailyVideo(), pdm->numberSpinDaily);
  EXPECT_EQ(PDM::GetCurrentIndexRewardEndGame(), 0);
  EXPECT_EQ(PDM::GetProcessReceiveRewardEndGame(), 0);
  EXPECT_EQ(PDM::GetNumberWatchVideoSpin(), 0);
  EXPECT_EQ(PDM::GetTimeLoginSpinFreeWheel(), "");
  EXPECT_EQ(PDM::GetTimeLoginSpinVideo(), "");
  EXPECT_FALSE(PDM::GetBonus("house"));

  const DataLevel& d = pdm->GetDataLevel();
  EXPECT_EQ(d.level, 1);
  EXPECT_EQ(d.levelType, LevelType::Tutorial);
  EXPECT_EQ(d.levelCountToBonus, -1);
  EXPECT_EQ(d.bonusStepInterstitialIndex, -1);
  EXPECT_EQ(d.bonusLevelIndex, 0);
  EXPECT_EQ(d.displayLevel, 1);
  EXPECT_FALSE(d.isKeyCollected);
  EXPECT_EQ(PDM::GetStats(), Stats{});
}

// A Profile made over existing data must leave an equipped skill alone: id 2 stays, and it is not
// put back to the starter skill 0.
TEST_F(PlayerDataTest, ProfileKeepsAnEquippedSkill) {
  PDM::SetIdEquipSkin(TypeEquipment::SKILL, 2);
  Profile profile(pdm);
  EXPECT_EQ(PDM::GetIdEquipSkin(TypeEquipment::SKILL), 2);
  EXPECT_TRUE(PDM::GetUnlockSkin(TypeEquipment::SKILL, 0));
}

TEST_F(PlayerDataTest, OnlyNormalLevelsRaiseTheMaxLevelReached) {
  struct Case {
    std::vector<std::pair<LevelType, int>> saves;
    int expected;
  };
  // The stored value is a maximum over normal levels. In the third case 9 then 7 stays 9; in the
  // last, 3 is stored, the bonus level 8 is skipped, and 4 becomes the maximum.
  const std::vector<Case> cases{
      {{{LevelType::Tutorial, 5}}, 1},
      {{{LevelType::Bonus, 6}}, 1},
      {{{LevelType::NormalLevel, 9}, {LevelType::NormalLevel, 7}}, 9},
      {{{LevelType::NormalLevel, 3}, {LevelType::Bonus, 8}, {LevelType::NormalLevel, 4}}, 4},
  };
  for (const Case& c : cases) {
    // The maximum lives in the prefs, so without this a case would inherit the one before it.
    PlayerPrefs::DeleteAll();
    for (auto [type, level] : c.saves) {
      DataLevel d;
      d.levelType = type;
      d.level = level;
      pdm->SetDataLevel(d);
    }
    EXPECT_EQ(PDM::GetMaxLevelReached(), c.expected) << "after " << c.saves.size() << " saves";
  }
}

TEST_F(PlayerDataTest, DataLevelIsCachedStoredAndReadBackOnTheNextLaunch) {
  // The result is a reference into the manager's cache, so the edits below change the cache at
  // once but reach storage only through SetDataLevel.
  DataLevel& cached = pdm->GetDataLevel();
  cached.level = 4;
  cached.levelType = LevelType::NormalLevel;
  cached.displayLevel = 7;
  cached.isKeyCollected = true;
  EXPECT_EQ(pdm->GetDataLevel().level, 4) << "GetDataLevel hands out the cache itself";
  // Passes the cache to the method that updates it, so SetDataLevel must cope with an argument
  // that is its own cached record.
  pdm->SetDataLevel(pdm->GetDataLevel());

  // Asking pdm again would only return the cache; a new manager has to read the stored text.
  DataLevel read = Relaunch()->GetDataLevel();
  EXPECT_EQ(read, cached);
  EXPECT_EQ(PDM::GetMaxLevelReached(), 4);
}

TEST_F(PlayerDataTest, RecordsAreStoredAsJsonWithFieldNamesInOrder) {
  DataLevel d;
  d.levelType = LevelType::NormalLevel;
  d.level = 3;
  pdm->SetDataLevel(d);
  std::string text = PlayerPrefs::GetString("DataLevel");
  EXPECT_EQ(MemberNames(text), (std::vector<std::string>{"level", "levelType", "levelCountToBonus",
                                                          "bonusStepInterstitialIndex", "bonusLevelIndex",
                                                          "displayLevel", "isKeyCollected"}));
  auto j = nlohmann::json::parse(text);
  // Because the number is what is saved, reordering the LevelType values would change the meaning
  // of existing records.
  EXPECT_EQ(j["levelType"], 2) << "enums are stored as numbers";
  EXPECT_EQ(j["isKeyCollected"], false);
  EXPECT_EQ(j["level"], 3);

  Stats s;
  s.speed = 2;
  s.atkSpeed = 5;
  PDM::SetStats(s);
  std::string statsText = PlayerPrefs::GetString("Stats");
  EXPECT_EQ(MemberNames(statsText), (std::vector<std::string>{"speed", "atkSpeed", "size"}));
  EXPECT_EQ(nlohmann::json::parse(statsText)["atkSpeed"], 5);
  EXPECT_EQ(PDM::GetStats(), s);
}

// A record lacking some members is still a good one: those present are taken, the rest keep their
// defaults, and there is neither a warning nor a backup. New members can thus be added without
// losing old saves.
TEST_F(PlayerDataTest, PartialRecordsKeepDefaultsForMissingMembers) {
  PlayerPrefs::SetString("DataLevel", R"({"level":4,"levelType":2})");
  PlayerPrefs::SetString("Stats", R"({"atkSpeed":3})");
  LogCapture log;
  DataLevel d = pdm->GetDataLevel();
  EXPECT_EQ(d.level, 4);
  EXPECT_EQ(d.levelType, LevelType::NormalLevel);
  EXPECT_EQ(d.displayLevel, 1);
  EXPECT_EQ(d.levelCountToBonus, -1);
  Stats s = PDM::GetStats();
  EXPECT_EQ(s.atkSpeed, 3);
  EXPECT_EQ(s.speed, 0);
  EXPECT_EQ(log.Count(LogSeverity::Warning), 0);
  EXPECT_FALSE(PlayerPrefs::HasKey("DataLevel.bak"));
}

// One bad member rejects the whole record, even when others are fine: in the text with level 2 and
// levelType 7 the level is not kept. The lower limits differ by field, since level and
// displayLevel start at 1, bonusLevelIndex at 0, and -1 is a valid default for
// bonusStepInterstitialIndex while -7 is not.
TEST_F(PlayerDataTest, UnreadableDataLevelStartsFreshAndIsBackedUp) {
  const std::vector<std::string> badTexts{
      "{not json", "[1,2,3]", R"({"level":2,"levelType":7})", R"({"levelType":-1})", R"({"level":"two"})",
      // Values that read but would index lists out of range or overflow the counters.
      R"({"level":1e400})", R"({"displayLevel":0})", R"({"displayLevel":-3})", R"({"displayLevel":2147483647})",
      R"({"level":0})", R"({"level":-2147483648})", R"({"bonusStepInterstitialIndex":-7})", R"({"bonusLevelIndex":-1})",
  };
  for (const std::string& bad : badTexts) {
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetString("DataLevel", bad);
    // Each text needs a new manager, because one that has already read a level would answer from
    // its cache.
    PlayerDataManager* fresh = Relaunch();
    LogCapture log;
    DataLevel d = fresh->GetDataLevel();
    EXPECT_EQ(d, DataLevel{}) << bad;
    EXPECT_EQ(log.Count(LogSeverity::Warning), 1) << bad;
    EXPECT_EQ(PlayerPrefs::GetString("DataLevel.bak"), bad);

    // The next save replaces the record; the backup keeps the old text.
    d.levelType = LevelType::NormalLevel;
    // Saving replaces only the main key. If it also refreshed the backup, the sole copy of the
    // unreadable text would be lost here.
    fresh->SetDataLevel(d);
    EXPECT_EQ(PlayerPrefs::GetString("DataLevel.bak"), bad);
    EXPECT_EQ(Relaunch()->GetDataLevel().levelType, LevelType::NormalLevel);
  }
}

// The same rules for Stats, which are read by a static method with no manager, so resetting the
// prefs is enough between texts. "7" is valid JSON but not an object, and 1e40 parses as a double
// yet fits neither an int nor a float.
TEST_F(PlayerDataTest, UnreadableStatsStartFreshAndAreBackedUp) {
  for (const std::string bad : {"speed=3", R"({"speed":"fast"})", R"({"size":1e40})", "7", R"({"speed":1e400})",
                                 R"({"speed":-5})", R"({"atkSpeed":2147483647})"}) {
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetString("Stats", bad);
    LogCapture log;
    EXPECT_EQ(PDM::GetStats(), Stats{}) << bad;
    EXPECT_EQ(log.Count(LogSeverity::Warning), 1) << bad;
    EXPECT_EQ(PlayerPrefs::GetString("Stats.bak"), bad);
  }
  // Blank text is simply "no record yet".
  PlayerPrefs::DeleteAll();
  // Whitespace alone counts as empty, so it gives defaults without a warning or a backup.
  PlayerPrefs::SetString("Stats", "  \n");
  LogCapture log;
  EXPECT_EQ(PDM::GetStats(), Stats{});
  EXPECT_EQ(log.Count(LogSeverity::Warning), 0);
  EXPECT_FALSE(PlayerPrefs::HasKey("Stats.bak"));
}

// These names are the save format: a renamed key would make existing players lose the value. Item
// keys join a prefix, the type's name and, where needed, the id, as in DataTypeSkin + HAT + 3.
TEST_F(PlayerDataTest, KeyNames) {
  EXPECT_EQ(PDM::UnlockSkinKey(TypeEquipment::HAT, 3), "DataTypeSkinHAT3");
  EXPECT_EQ(PDM::EquipSkinKey(TypeEquipment::PET), "DataEquipSkinPET");
  EXPECT_EQ(PDM::NumberWatchVideoKey(TypeEquipment::SKIN, 12), "DataNumberWatchVideoSKIN12");

  // Each setter writes exactly its documented key.
  struct Case {
    std::string key;
    std::function<void()> set;
    int stored;
  };
  const std::vector<Case> cases{
      {"DataTypeSkinHAT3", [] { PDM::SetUnlockSkin(TypeEquipment::HAT, 3); }, 1},
      {"DataEquipSkinPET", [] { PDM::SetIdEquipSkin(TypeEquipment::PET, 4); }, 4},
      {"DataNumberWatchVideoSKIN12", [] { PDM::SetNumberWatchVideoSkin(TypeEquipment::SKIN, 12, 2); }, 2},
      {"GOLD", [] { PDM::SetGold(120); }, 120},
      {"KEY", [] { PDM::SetKey(2); }, 2},
      {"CurrentRewardEndGame", [] { PDM::SetCurrentIndexRewardEndGame(3); }, 3},
      {"ProcessReceiveEndGame", [] { PDM::SetProcessReceiveRewardEndGame(40); }, 40},
      {"NumberWatchDailyVideo", [] { PDM::SetNumberWatchDailyVideo(6); }, 6},
      {"FreeSpin", [] { PDM::SetFreeSpin(false); }, 0},
      {"NumberWatchVideoSpin", [] { PDM::SetNumberWatchVideoSpin(5); }, 5},
      {"SoundSetting", [] { PDM::SetSoundSetting(false); }, 0},
      {"MusicSetting", [] { PDM::SetMusicSetting(false); }, 0},
      {"NumberPlay", [] { PDM::SetNumberPlay(9); }, 9},
      {"bonus_house2", [] { PDM::SetBonus("house2"); }, 1},
  };
  for (const Case& c : cases) {
    PlayerPrefs::DeleteAll();
    c.set();
    // -99 is the answer for a missing key and equals none of the expected values, so a setter that
    // wrote elsewhere cannot pass, not even one that stores 0.
    EXPECT_EQ(PlayerPrefs::GetInt(c.key, -99), c.stored) << c.key;
    EXPECT_EQ(PlayerPrefs::List().size(), 1u) << c.key << " wrote other keys too";
  }

  PDM::SetTimeLoginSpinFreeWheel("t1");
  PDM::SetTimeLoginSpinVideo("t2");
  EXPECT_EQ(PlayerPrefs::GetString("TimeSpinFreeWheel"), "t1");
  EXPECT_EQ(PlayerPrefs::GetString("TimeLoginSpinVideo"), "t2");
}

TEST_F(PlayerDataTest, StoredFlagsAreReadByTheirOwnRule) {
  // Settings and bonuses are on only at exactly 1; the free spin at anything above 0.
  PlayerPrefs::SetInt("SoundSetting", 2);
  PlayerPrefs::SetInt("MusicSetting", 0);
  PlayerPrefs::SetInt("bonus_x", 2);
  // The same stored 2 that turns the settings above off leaves the free spin on.
  PlayerPrefs::SetInt("FreeSpin", 2);
  EXPECT_FALSE(PDM::GetSoundSetting());
  EXPECT_FALSE(PDM::GetMusicSetting());
  EXPECT_FALSE(PDM::GetBonus("x"));
  EXPECT_TRUE(PDM::GetFreeSpin());
  PlayerPrefs::SetInt("FreeSpin", -1);
  EXPECT_FALSE(PDM::GetFreeSpin());
  // Since the getter accepts exactly 1, reading true here also shows that the setter replaced the
  // 2 with a 1.
  PDM::SetSoundSetting(true);
  EXPECT_TRUE(PDM::GetSoundSetting());
}

// For COIN the type alone decides: a stored 0 and a negative id are both ignored.
TEST_F(PlayerDataTest, CoinItemsAreAlwaysUnlocked) {
  PlayerPrefs::SetInt("DataTypeSkinCOIN5", 0);
  EXPECT_TRUE(PDM::GetUnlockSkin(TypeEquipment::COIN, 5));
  EXPECT_TRUE(PDM::GetUnlockSkin(TypeEquipment::COIN, -3));
  // Asking must not write: the query for -3 leaves no key behind.
  EXPECT_FALSE(PlayerPrefs::HasKey("DataTypeSkinCOIN-3"));
  EXPECT_FALSE(PDM::GetUnlockSkin(TypeEquipment::SKIN, 5));
  PDM::SetUnlockSkin(TypeEquipment::SKIN, 5);
  EXPECT_TRUE(PDM::GetUnlockSkin(TypeEquipment::SKIN, 5));
}

// Gold and keys notify by different rules. Both gold additions send Coin, but for keys only the
// change of exactly 1 sends Key; the 3 and the -3 update the balance silently.
TEST_F(PlayerDataTest, AddGoldAndAddKeyNotifyTheTopBar) {
  Profile profile(pdm);
  std::vector<TypeItem> seen;
  auto sub = pdm->actionUITop.Subscribe([&](TypeItem t) { seen.push_back(t); });

  profile.AddKey(3, "reward");
  EXPECT_EQ(profile.GetKey(), 3);
  EXPECT_TRUE(seen.empty()) << "bulk key changes do not animate";
  profile.AddKey(-3, "spend");
  EXPECT_EQ(profile.GetKey(), 0);
  EXPECT_TRUE(seen.empty());
  profile.AddKey(1, "pickup");
  EXPECT_EQ(PDM::GetKey(), 1);
  EXPECT_EQ(seen, (std::vector<TypeItem>{TypeItem::Key}));

  profile.AddGold(50, "win");
  profile.AddGold(25, "win");
  EXPECT_EQ(PDM::GetGold(), 75);
  EXPECT_EQ(seen, (std::vector<TypeItem>{TypeItem::Key, TypeItem::Coin, TypeItem::Coin}));
}

// A Profile may outlive the manager it found, so it must notice the destruction instead of calling
// into a dead object. Gold is kept in the prefs and needs no manager: 10 and then 5 give 15, with
// only the first announced.
TEST_F(PlayerDataTest, ProfileFindsTheManagerAndOutlivesIt) {
  Profile found;  // looks the manager up in the loaded scenes
  int notified = 0;
  auto sub = pdm->actionUITop.Subscribe([&](TypeItem) { ++notified; });
  found.AddGold(10);
  EXPECT_EQ(notified, 1);

  engine::Object::Destroy(pdm->gameObject());
  // Destroy only marks the object. Without this step the manager would still be alive for the next
  // AddGold and would be notified.
  rt.Step(0.016f);  // destruction happens at the frame end
  found.AddGold(5);  // no manager any more: stored, nobody told
  EXPECT_EQ(PDM::GetGold(), 15);
  EXPECT_EQ(notified, 1);
}

TEST_F(PlayerDataTest, AddGoldSaturatesInsteadOfOverflowing) {
  Profile profile(pdm);
  // Leaves room for 5 more, so adding 100 would pass the int limit by 95; the balance must stop at
  // the maximum and not wrap to a negative number.
  PDM::SetGold(std::numeric_limits<int>::max() - 5);
  profile.AddGold(100);
  EXPECT_EQ(PDM::GetGold(), std::numeric_limits<int>::max());
}

TEST_F(PlayerDataTest, EquipIdStaysStoredWhenThePlayerRefreshFails) {
  std::vector<TypeEquipment> refreshed;
  // Records the type before throwing, so the list shows which equips call the hook even though
  // each call fails.
  PDM::onEquipChanged = [&](TypeEquipment t, int) {
    refreshed.push_back(t);
    throw std::runtime_error("no player yet");
  };
  LogCapture log;
  for (auto t : {TypeEquipment::HAT, TypeEquipment::SKIN, TypeEquipment::PET, TypeEquipment::SKILL, TypeEquipment::COIN})
    EXPECT_NO_THROW(PDM::SetIdEquipSkin(t, 2));
  // All five ids must be stored whether or not the hook ran or threw, since a failed refresh must
  // not cost the player the choice.
  for (auto t : {TypeEquipment::HAT, TypeEquipment::SKIN, TypeEquipment::PET, TypeEquipment::SKILL, TypeEquipment::COIN})
    EXPECT_EQ(PDM::GetIdEquipSkin(t), 2) << TypeEquipmentName(t);
  // Only hats, skins and pets call the hook; skills and coins are stored without it. That also
  // accounts for the three warnings.
  EXPECT_EQ(refreshed, (std::vector<TypeEquipment>{TypeEquipment::HAT, TypeEquipment::SKIN, TypeEquipment::PET}));
  EXPECT_EQ(log.Count(LogSeverity::Warning), 3);

  // An int is not a std::exception, so the setter needs a handler that catches any type.
  PDM::onEquipChanged = [](TypeEquipment, int) { throw 42; };
  EXPECT_NO_THROW(PDM::SetIdEquipSkin(TypeEquipment::HAT, 5));
  EXPECT_EQ(PDM::GetIdEquipSkin(TypeEquipment::HAT), 5);
}

// listIdSkin works as a bag of the ids still to be drawn: a draw takes one out, and an empty bag
// is refilled. Five draws from five skins must therefore give each id once, in each of the three
// rounds.
TEST_F(PlayerDataTest, AiSkinsAreDrawnWithoutRepetitionUntilCleared) {
  engine::Random::InitState(7);
  for (int round = 0; round < 3; ++round) {
    std::set<int> drawn;
    for (int i = 0; i < 5; ++i) drawn.insert(pdm->GetIdSkinOtherPlayer(5));
    EXPECT_EQ(drawn, (std::set<int>{0, 1, 2, 3, 4}));
  }
  pdm->GetIdSkinOtherPlayer(5);
  pdm->GetIdSkinOtherPlayer(5);
  // Two of five ids are gone at this point, so the bag is only partly used. Clearing drops the
  // other three, and the next draw starts from a full set.
  pdm->ClearListIdSkin();
  EXPECT_TRUE(pdm->listIdSkin.empty());
  // Refills with five and takes one. The four ids left belong to a catalogue of five, so the draws
  // from a catalogue of two further down start with a bag that can hold ids they must not return.
  pdm->GetIdSkinOtherPlayer(5);
  EXPECT_EQ(pdm->listIdSkin.size(), 4u) << "a cleared bag refills with every skin";

  // A smaller catalogue never yields a skin it does not have.
  for (int i = 0; i < 6; ++i) EXPECT_LT(pdm->GetIdSkinOtherPlayer(2), 2);

  LogCapture log;
  // With no skins there is nothing to draw, so the answer is -1 with one error, and a caller must
  // not use it as an index.
  EXPECT_EQ(pdm->GetIdSkinOtherPlayer(0), -1);
  EXPECT_EQ(log.Count(LogSeverity::Error), 1);
}

// The same bag scheme for names. After as many draws as there are names the set must match the
// full list, which a repeated name would prevent.
TEST_F(PlayerDataTest, NamesAreDrawnWithoutRepetitionAndRefilled) {
  engine::Random::InitState(3);
  const auto& all = PDM::NameList();
  ASSERT_GE(all.size(), 10u);
  std::set<std::string> drawn;
  for (size_t i = 0; i < all.size(); ++i) drawn.insert(pdm->GetName());
  EXPECT_EQ(drawn, std::set<std::string>(all.begin(), all.end()));
  // The last draw leaves the bag empty; the refill waits for the next call, which then leaves one
  // name fewer than the full list.
  EXPECT_TRUE(pdm->listNamePlayer.empty());
  EXPECT_FALSE(pdm->GetName().empty());
  EXPECT_EQ(pdm->listNamePlayer.size(), all.size() - 1);
}

TEST_F(PlayerDataTest, LastLevelRolesAreStoredButNotReadBack) {
  PDM::SetLastLevelRoles({Role::Monster, Role::Human, Role::Bat});
  // Roles are saved as their numbers joined by commas: Monster 3, Human 0, Bat 4.
  EXPECT_EQ(PlayerPrefs::GetString("LastLevelRoles"), "3,0,4");
  EXPECT_TRUE(PDM::GetLastLevelRoles().empty());
  PDM::SetLastLevelRoles({});
  // The fallback "x" would come back if the key were missing, so the empty answer shows that an
  // empty list is written too.
  EXPECT_EQ(PlayerPrefs::GetString("LastLevelRoles", "x"), "");
}

// The record holds nothing finer than a second, so the time that comes back is compared with the
// current one rounded down. It then goes through JSON and must come out equal.
TEST(SerializeDateTimeTest, RoundTripsToTheSecond) {
  using namespace std::chrono;
  auto now = system_clock::now();
  SerializeDateTime s(now);
  auto back = s.ToDatetime();
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, floor<seconds>(now));

  std::string text = s.ToString();
  EXPECT_EQ(MemberNames(text), (std::vector<std::string>{"day", "month", "year", "second", "minute", "hour"}));
  auto read = engine::JsonUtility::FromJson<SerializeDateTime>(text);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, s);
}

// ToDatetime checks the parts against the real calendar and gives an empty optional on a bad one,
// so callers must test the result.
TEST(SerializeDateTimeTest, DamagedPartsGiveNoDateTime) {
  SerializeDateTime ok;
  ok.day = 29;
  ok.month = 2;
  ok.year = 2024;
  // Leap years count: day 29 of month 2 is accepted in 2024, while the table below has it refused
  // for 2023.
  EXPECT_TRUE(ok.ToDatetime().has_value());
  struct Case {
    int day, month, year, hour, minute, second;
  };
  // The columns run day, month, year, hour, minute, second, unlike the stored record, which puts
  // second before minute and hour. Each row breaks a single part or the day for its month, so a
  // missing check shows up as one failing row.
  for (Case c : std::vector<Case>{{30, 2, 2024, 0, 0, 0},
                                  {29, 2, 2023, 0, 0, 0},
                                  {1, 13, 2024, 0, 0, 0},
                                  {0, 1, 2024, 0, 0, 0},
                                  {1, 1, 2024, 24, 0, 0},
                                  {1, 1, 2024, 0, 60, 0},
                                  {1, 1, 2024, 0, 0, -1},
                                  {1, 1, 0, 0, 0, 0}}) {
    SerializeDateTime s;
    s.day = c.day;
    s.month = c.month;
    s.year = c.year;
    s.hour = c.hour;
    s.minute = c.minute;
    s.second = c.second;
    EXPECT_FALSE(s.ToDatetime().has_value()) << c.day << "/" << c.month << "/" << c.year << " " << c.hour << ":"
                                             << c.minute << ":" << c.second;
  }
}

}  // namespace
}  // namespace game
