/*
 * Checks the arithmetic behind difficulty curves, the weapon draw of a role, and the levels and
 * worth of upgradeable stats. The curve test asks for explicit levels, while the LevelDifficulty
 * test gets its level through the static hook LevelStats::currentDifficultyLevel, which outlives a
 * test and therefore has to be put back. The stats tests run on an emptied in-memory PlayerPrefs
 * and compare the object with what PlayerDataManager::GetStats reads back after upgrades.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/storage/player_prefs.h"
#include "game/game/level_difficulty.h"
#include "game/game/role_data.h"
#include "game/game/stats.h"
#include "game/player_data/player_data_manager.h"

namespace game {
namespace {

using engine::LogCapture;
using engine::LogSeverity;
using engine::PlayerPrefs;

LevelStats Curve(float value, float increasing, float max) {
  LevelStats s;
  s.value = value;
  s.increasingValue = increasing;
  s.maxValue = max;
  return s;
}

TEST(LevelStatsTest, CurvesStepPerLevelUpToTheirLimit) {
  struct Case {
    LevelStats curve;
    int level;
    float expected;
  };
  const LevelStats falling = Curve(5, -0.5f, 2);
  const LevelStats rising = Curve(1, 0.5f, 3);
  // The expected value is value + (level - 1) * increasingValue, with levels below 1 counted as 1.
  // Falling at level 6 gives 5 - 5 * 0.5 = 2.5, and level 7 lands on the limit of 2. With a
  // negative step maxValue therefore works as a floor. A step of 0 stays at 4 however high the
  // level.
  const std::vector<Case> cases{
      {falling, -3, 5}, {falling, 0, 5}, {falling, 1, 5}, {falling, 3, 4}, {falling, 6, 2.5f},
      {falling, 7, 2},  {falling, 40, 2}, {rising, 0, 1},  {rising, 3, 2},  {rising, 5, 3},
      {rising, 9, 3},   {Curve(4, 0, 10), 50, 4},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(c.curve.GetValue(c.level), c.expected)
        << c.curve.value << "/" << c.curve.increasingValue << "/" << c.curve.maxValue << " at " << c.level;
}

class DifficultyHookTest : public ::testing::Test {
 protected:
  void TearDown() override {
    LevelStats::currentDifficultyLevel = [] { return 1; };
  }
};

TEST_F(DifficultyHookTest, CurrentValueFollowsTheDifficultyLevelHook) {
  LevelDifficulty d;
  d.weaponSpawnTime = Curve(5, -0.5f, 2);
  d.aiSpeed = Curve(0, 0.25f, 1);
  EXPECT_FLOAT_EQ(d.WeaponSpawnTime(), 5);
  EXPECT_FLOAT_EQ(d.AISpeed(), 0);

  // Level 3 is two steps above the start: 5 - 2 * 0.5 = 4 and 0 + 2 * 0.25 = 0.5.
  LevelStats::currentDifficultyLevel = [] { return 3; };
  EXPECT_FLOAT_EQ(d.WeaponSpawnTime(), 4);
  EXPECT_FLOAT_EQ(d.AISpeed(), 0.5f);

  LevelStats::currentDifficultyLevel = nullptr;  // unwired counts as level 1
  EXPECT_FLOAT_EQ(d.WeaponSpawnTime(), 5);
}

TEST(RoleDataTest, WeaponsAreDrawnOnceEachPerRound) {
  engine::Random::InitState(11);
  RoleData role;
  role.weapons.resize(3);  // the draw only depends on how many there are
  for (int round = 0; round < 5; ++round) {
    // The multiset ignores the random order but keeps repeats, so a draw of 0, 0, 2 fails. The
    // role is not reset between rounds, so the bag has to refill itself.
    std::multiset<int> drawn;
    for (int i = 0; i < 3; ++i) drawn.insert(role.GetIdWeaponRandom());
    EXPECT_EQ(drawn, (std::multiset<int>{0, 1, 2})) << "round " << round;
  }
}

TEST(RoleDataTest, StaleOrEmptyWeaponBags) {
  RoleData role;
  role.weapons.resize(2);
  role.listIdWeaponRandom = {0, 1, 2, 3, 4};  // left from a longer weapon list
  // Indexes 2 to 4 would reach past the two weapons, so neither draw may return them.
  std::multiset<int> drawn{role.GetIdWeaponRandom(), role.GetIdWeaponRandom()};
  EXPECT_EQ(drawn, (std::multiset<int>{0, 1}));

  RoleData unarmed;
  LogCapture log;
  // With no weapons there is no valid index, so the answer is -1 with one logged error.
  EXPECT_EQ(unarmed.GetIdWeaponRandom(), -1);
  EXPECT_EQ(log.Count(LogSeverity::Error), 1);
}

class StatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerPrefs::OpenInMemory();
    PlayerPrefs::DeleteAll();
  }
  void TearDown() override { PlayerPrefs::Close(); }
  engine::Runtime rt;
};

TEST_F(StatsTest, ValuesPerLevel) {
  Stats s;
  s.speed = 4;
  s.atkSpeed = 8;
  s.size = 5;
  EXPECT_NEAR(s.GetValue(Stats::Type::Speed), 0.3f, 1e-6f);
  EXPECT_NEAR(s.GetValue(Stats::Type::AtkSpeed), 0.02f, 1e-6f);
  EXPECT_NEAR(s.GetValue(Stats::Type::Size), 0.05f, 1e-6f);
  // GetStat returns the stored level, GetValue what that level is worth: 4 levels of speed give
  // 0.3.
  EXPECT_EQ(s.GetStat(Stats::Type::Speed), 4);
  EXPECT_EQ(s.GetStat(Stats::Type::AtkSpeed), 8);
  EXPECT_EQ(s.GetStat(Stats::Type::Size), 5);

  const auto bad = static_cast<Stats::Type>(7);
  EXPECT_THROW(s.GetStat(bad), std::out_of_range);
  EXPECT_THROW(s.GetValue(bad), std::out_of_range);
}

TEST_F(StatsTest, UpgradeRaisesAndSavesSpeedAndAttackSpeedOnly) {
  Stats s;
  s.Upgrade(Stats::Type::Speed);
  s.Upgrade(Stats::Type::Speed);
  s.Upgrade(Stats::Type::AtkSpeed);
  EXPECT_EQ(s.speed, 2);
  EXPECT_EQ(s.atkSpeed, 1);
  EXPECT_EQ(PlayerDataManager::GetStats(), s);

  // Capturing starts after the accepted upgrades, so the count of 2 below belongs to the two
  // refused ones.
  LogCapture log;
  s.Upgrade(Stats::Type::Size);
  EXPECT_TRUE(log.Contains(LogSeverity::Error, "Size is not being used anymore. Please remove it!"));
  s.Upgrade(static_cast<Stats::Type>(9));
  EXPECT_EQ(log.Count(LogSeverity::Error), 2);
  EXPECT_EQ(s.size, 0);
  EXPECT_EQ(PlayerDataManager::GetStats(), s) << "refused upgrades store nothing new";
}

}  // namespace
}  // namespace game
