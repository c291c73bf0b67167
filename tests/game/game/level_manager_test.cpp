// The level controller: who is spawned with which role, the counts, and the result.
#include "engine/storage/json_utility.h"
#include "level_fixture.h"

namespace game::testing {
namespace {

using Level = LevelFixture;

// Checks what the level controller decides: which roles it spawns, how much time it gives, which
// event ends it with which result, and what a win, loss or revive leaves behind. The fixture
// builds a level forced to a human player; a test changes the role before StartCurrentLevel, since
// that call spawns the characters. Results are then produced by running out the clock or by
// killing or turning characters directly. The level record is followed through PlayerPrefs into a
// second runtime.
int CountRole(const std::vector<Character*>& cs, Role r) {
  int n = 0;
  for (auto* c : cs) n += c->GetRole() == r;
  return n;
}

TEST_F(Level, HumanPlayerFacesEveryConfiguredMonster) {
  MakeLevel(7, 4, 60);
  level->playerRole = Role::Human;
  gm->StartCurrentLevel();
  ASSERT_EQ(level->Characters().size(), 11u);
  // The player takes the first place in the list, and with it the first configured position.
  EXPECT_EQ(level->Characters()[0], level->Player());
  EXPECT_TRUE(level->Player()->IsPlayer());
  EXPECT_EQ(CountRole(level->Characters(), Role::Monster), 4);
  EXPECT_EQ(CountRole(level->Characters(), Role::Human), 7);
  EXPECT_EQ(level->ZombieCount(), 4);
  EXPECT_EQ(level->HumanCount(), 7);
  EXPECT_FLOAT_EQ(level->GameTime(), 60.0f);
}

TEST_F(Level, MonsterPlayerIsTheOnlyMonsterAndGetsMoreTime) {
  MakeLevel(7, 4, 60);
  level->playerRole = Role::Monster;
  gm->StartCurrentLevel();
  EXPECT_EQ(level->Player()->GetRole(), Role::Monster);
  // The player replaces the whole monster group: of the 11 characters one is a monster and the
  // other 10 are human, though four monsters were configured. The 60 s level runs 90 s.
  EXPECT_EQ(CountRole(level->Characters(), Role::Monster), 1);
  EXPECT_EQ(CountRole(level->Characters(), Role::Human), 10);
  EXPECT_FLOAT_EQ(level->GameTime(), 90.0f);
}

TEST_F(Level, PositionsKeepTheirOrderAtDisplayLevelOne) {
  MakeLevel(3, 1, 60);
  gm->StartCurrentLevel();
  // MakeLevel puts position i at x = i, so a character's x tells which position it was given.
  for (size_t i = 0; i < level->Characters().size(); ++i)
    EXPECT_FLOAT_EQ(level->Characters()[i]->transform()->position().x, static_cast<float>(i));
}

TEST_F(Level, RandomRoleDrawIsKeptForTheLevel) {
  MakeLevel(3, 1, 60);
  level->isForcePlayerRole = false;
  Role first = level->ConfigPlayerRole();
  // The first draw switches the force flag on, and this is what makes later calls return the
  // stored role and not draw again.
  EXPECT_TRUE(level->isForcePlayerRole);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(level->ConfigPlayerRole(), first);
}

// One row of the result table: the player's role, the event that ends the level, and the result
// expected. The name only appears in failure messages.
struct ResultCase {
  const char* name;
  Role playerRole;
  enum { TimeOut, LastHumanDies, LastMonsterDies, PlayerTurned } what;
  LevelResult expected;
};

class LevelResults : public LevelFixture, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(LevelResults, DecideTheResult) {
  const ResultCase& rc = GetParam();
  MakeLevel(2, 1, 1.0f);
  level->playerRole = rc.playerRole;
  gm->StartCurrentLevel();
  StepUntil(GameState::IN_GAME);
  // A copy of the list, so the loops below do not walk the level's own container while characters
  // die.
  auto all = level->Characters();
  switch (rc.what) {
    // Only this event needs frames, to run out the one-second clock. The others decide the level
    // inside the Die or SetRole call.
    case ResultCase::TimeOut: StepUntil(GameState::END_GAME); break;
    case ResultCase::LastHumanDies:
      for (auto* c : all)
        if (c->GetRole() != Role::Monster) c->Die(nullptr);
      break;
    case ResultCase::LastMonsterDies:
      for (auto* c : all)
        if (c->GetRole() == Role::Monster) c->Die(nullptr);
      break;
    // The player turning loses at once, although the level's second human is still alive.
    case ResultCase::PlayerTurned: level->Player()->SetRole(Role::Monster); break;
  }
  EXPECT_EQ(State(), GameState::END_GAME);
  EXPECT_EQ(level->Result(), rc.expected) << rc.name;
}

// Test names may hold only letters, digits and underscores, so the row's index is used and not its
// descriptive name.
INSTANTIATE_TEST_SUITE_P(
    Table, LevelResults,
    ::testing::Values(ResultCase{"human player, time out", Role::Human, ResultCase::TimeOut, LevelResult::Win},
                      ResultCase{"monster player, time out", Role::Monster, ResultCase::TimeOut, LevelResult::Lose},
                      ResultCase{"monster player, humans gone", Role::Monster, ResultCase::LastHumanDies, LevelResult::Win},
                      ResultCase{"human player, monsters gone", Role::Human, ResultCase::LastMonsterDies, LevelResult::Win},
                      ResultCase{"human player turned", Role::Human, ResultCase::PlayerTurned, LevelResult::Lose}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(Level, WinAdvancesTheRecordAndLossDoesNot) {
  // A human player outlives the timer: a win, played to its end by the level itself.
  MakeLevel(2, 1, 1.0f);
  level->playerRole = Role::Human;
  gm->StartCurrentLevel();
  DataLevel before = gm->GetDataLevel();
  StepUntil(GameState::END_GAME);
  ASSERT_EQ(level->Result(), LevelResult::Win);
  DataLevel won = gm->GetDataLevel();
  EXPECT_EQ(won.displayLevel, before.displayLevel + 1);
  EXPECT_NE(won.level, before.level);
  // The win is written to storage, not just kept in memory; the second half of the test depends on
  // that.
  EXPECT_EQ(engine::PlayerPrefs::GetString("DataLevel"), engine::JsonUtility::ToJson(won));

  // The next run reads the won record back; a monster player who runs out of time loses,
  // and the record stays as the win left it.
  rt.reset();
  // The old runtime is gone before the new one is made, while PlayerPrefs stays open across both.
  // The stored record is thus the only thing carried over.
  rt = std::make_unique<engine::Runtime>();
  MakeLevel(2, 1, 1.0f);
  EXPECT_EQ(gm->GetDataLevel().displayLevel, won.displayLevel);
  level->playerRole = Role::Monster;
  gm->StartCurrentLevel();
  DataLevel beforeLoss = gm->GetDataLevel();
  std::string storedBeforeLoss = engine::PlayerPrefs::GetString("DataLevel");
  StepUntil(GameState::END_GAME);
  ASSERT_EQ(level->Result(), LevelResult::Lose);
  EXPECT_EQ(gm->GetDataLevel(), beforeLoss);
  EXPECT_EQ(engine::PlayerPrefs::GetString("DataLevel"), storedBeforeLoss);
}

TEST_F(Level, RevivingAHumanPlayerKeepsTheTime) {
  MakeLevel(2, 1, 30);
  gm->StartCurrentLevel();
  StepUntil(GameState::IN_GAME);
  // Moved off its spawn point, so the last check can tell a revive on the spot from a return to
  // the start.
  level->Player()->transform()->set_position({4, 0, 2});
  level->Player()->Die(nullptr);
  ASSERT_EQ(level->Result(), LevelResult::Lose);
  float t = level->GameTime();
  gm->Revive();
  // Unlike a monster player who ran out of time, a human gets no extra seconds.
  EXPECT_FLOAT_EQ(level->GameTime(), t);
  EXPECT_EQ(level->Result(), LevelResult::NotDecided);
  EXPECT_TRUE(level->Player()->IsAlive());
  EXPECT_EQ(level->Player()->transform()->position(), engine::Vector3(4, 0, 2));
}

TEST_F(Level, AtMostOneKeyALevel) {
  MakeLevel(2, 1, 30);
  int granted = 0;
  // Each granted request adds 1, so 200 requests must come to exactly one key.
  for (int i = 0; i < 200; ++i) granted += level->RequestKeySpawn();
  EXPECT_EQ(granted, 1);
}

}  // namespace
}  // namespace game::testing
