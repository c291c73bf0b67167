// Level progression: which scene plays next after each win, from a fresh install on.
#include <set>

#include "engine/storage/json_utility.h"
#include "game/game/game_fsm.h"
#include "game_fixture.h"

namespace game::testing {
namespace {

using Progression = GameFixture;

// A build index is the start index of the level's kind plus level - 1. The tutorial starts at 3,
// so tutorial level 1 gives 3 + 1 - 1 = 3.
TEST_F(Progression, FreshInstallStartsOnTheTutorial) {
  MakeGameManager(10);
  const DataLevel& d = gm->GetDataLevel();
  EXPECT_EQ(d.level, 1);
  EXPECT_EQ(d.displayLevel, 1);
  EXPECT_EQ(d.levelType, LevelType::Tutorial);
  EXPECT_EQ(d.levelCountToBonus, 5);
  EXPECT_EQ(d.bonusStepInterstitialIndex, 0);
  EXPECT_EQ(BuildIndex(), 3);
  // The completed fresh record is saved at once.
  EXPECT_TRUE(engine::PlayerPrefs::HasKey("DataLevel"));
}

// In these records levelType 0 is a bonus level, 1 the tutorial and 2 a normal level. Each record
// is one past the end of its kind: normal 11 of 10, tutorial 2 of 1 and bonus 3 of 2. The whole
// record is dropped for a fresh one, so displayLevel goes back to 1 as well.
TEST_F(Progression, AStoredLevelOutsideItsKindIsMendedLikeABadRecord) {
  // Default build indices: bonus 1-2, tutorial 3, normal from 4; ten normal levels.
  const std::vector<std::string> outside = {
      R"({"level":11,"levelType":2,"levelCountToBonus":3,"displayLevel":20})",
      R"({"level":2,"levelType":1,"levelCountToBonus":3,"displayLevel":2})",
      R"({"level":3,"levelType":0,"levelCountToBonus":3,"displayLevel":9})",
  };
  for (const std::string& text : outside) {
    // Clears the backup and the mended record of the previous round, which could otherwise satisfy
    // the checks below.
    engine::PlayerPrefs::DeleteAll();
    engine::PlayerPrefs::SetString("DataLevel", text);
    // The capture must exist before the manager is made, because the stored record is read and
    // mended while it starts.
    engine::LogCapture capture;
    MakeGameManager(10);
    EXPECT_EQ(gm->GetDataLevel().levelType, LevelType::Tutorial) << text;
    EXPECT_EQ(gm->GetDataLevel().displayLevel, 1) << text;
    EXPECT_EQ(BuildIndex(), 3) << text;
    // The refused text is kept word for word under its own key.
    EXPECT_EQ(engine::PlayerPrefs::GetString("DataLevel.bak"), text);
    EXPECT_EQ(capture.Count(engine::LogSeverity::Warning), 1) << text;
    engine::Object::Destroy(gm->gameObject());
    rt->Step(0.01f);
  }
  // The last level of each kind is kept as it is.
  engine::PlayerPrefs::DeleteAll();
  // Level 10 of ten is the highest valid one: 4 + 10 - 1 = 13. No backup key shows that the record
  // was accepted.
  const std::string last = R"({"level":10,"levelType":2,"levelCountToBonus":3,"displayLevel":20})";
  engine::PlayerPrefs::SetString("DataLevel", last);
  MakeGameManager(10);
  EXPECT_EQ(BuildIndex(), 13);
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("DataLevel.bak"));
}

TEST_F(Progression, BuildIndicesThatReachTheLoadingOrStartSceneAreAContentError) {
  struct Case {
    int bonus, tutorial, level;
    const char* mentions;
  };
  // A start index of -1 is accepted for bonus and tutorial levels, as the second and third rows
  // show by giving a single error each. For normal levels -1 is itself the error.
  const std::vector<Case> cases = {{1, 0, 4, "tutorialStartIndex 0"}, {-1, 3, 3, "both name scene 3"},
                                   {-1, -1, -1, "levelStartIndex -1: normal levels"}};
  for (auto& c : cases) {
    engine::LogCapture capture;
    // The manager is put together by hand so that the start indices are already set when EndBuild
    // runs.
    rt->BeginBuild();
    auto* go = engine::GameObject::Create("GameManager");
    pdm = go->AddComponent<PlayerDataManager>();
    gm = go->AddComponent<GameManager>();
    gm->playerDataManager = pdm;
    gm->bonusStartIndex = c.bonus;
    gm->tutorialStartIndex = c.tutorial;
    gm->levelStartIndex = c.level;
    gm->normalLevelCountOverride = 10;
    rt->EndBuild(go);
    int contentErrors = 0;
    for (auto& line : capture.Lines()) contentErrors += line.text.rfind("content: GameManager: ", 0) == 0;
    EXPECT_EQ(contentErrors, 1) << c.mentions;
    EXPECT_TRUE(capture.Contains(engine::LogSeverity::Error, c.mentions)) << c.mentions;
    engine::Object::Destroy(go);
    rt->Step(0.01f);
  }
}

// The tutorial win raises displayLevel but starts level again at 1, as level counts within its
// kind. levelCountToBonus stays at 5, so the tutorial does not count towards the first bonus.
TEST_F(Progression, TutorialWinMovesToNormalLevelOne) {
  MakeGameManager(10);
  Win();
  const DataLevel& d = gm->GetDataLevel();
  EXPECT_EQ(d.levelType, LevelType::NormalLevel);
  EXPECT_EQ(d.level, 1);
  EXPECT_EQ(d.displayLevel, 2);
  EXPECT_EQ(d.levelCountToBonus, 5);
  EXPECT_EQ(BuildIndex(), 4);
}

// Build index after each win from a fresh install, with bonusStepInterstitial = {5} and
// ten normal levels: tutorial, five normal levels, bonus 1, five more, bonus 2, five more,
// then the bonus cycle wraps to bonus 1 (build index 3 is the tutorial's).
TEST_F(Progression, BonusAfterEveryFiveWinsAndTheBonusCycleWraps) {
  // The last index, 19, is normal level 16, so 20 normal levels are enough to keep the replay
  // cycle out of this run.
  MakeGameManager(20);
  std::vector<int> expected = {3, 4, 5, 6, 7, 8, 1, 9, 10, 11, 12, 13, 2, 14, 15, 16, 17, 18, 1, 19};
  std::vector<int> seen;
  for (size_t i = 0; i < expected.size(); ++i) {
    // The index is read before the win, so seen[i] is the scene played after i wins.
    seen.push_back(BuildIndex());
    Win();
  }
  EXPECT_EQ(seen, expected);
}

// The first count, 2, is in force from the start and so is not among the collected values. Bonus
// levels fall on wins 4, 8, 13 and 18, after which the last entry, 4, repeats. Thirty wins
// therefore give more than the four values needed.
TEST_F(Progression, CountToTheNextBonusFollowsTheListAndSticksAtItsEnd) {
  MakeGameManager(40, {2, 3, 4});
  std::vector<int> counts;  // levelCountToBonus right after each bonus level
  for (int wins = 0; wins < 30; ++wins) {
    // Has to be read before Win, which moves the record on to the next level.
    bool wasBonus = gm->GetDataLevel().levelType == LevelType::Bonus;
    Win();
    if (wasBonus) counts.push_back(gm->GetDataLevel().levelCountToBonus);
  }
  ASSERT_GE(counts.size(), 4u);
  EXPECT_EQ(counts[0], 3);
  EXPECT_EQ(counts[1], 4);
  EXPECT_EQ(counts[2], 4);
  EXPECT_EQ(counts[3], 4);
}

// With the maximum reached at the last level, the next one is drawn from listLevelRandom, and a
// drawn entry e leads to level e + 1. Drawing the current level would thus give current + 1, which
// is why it is taken out of the list first.
TEST_F(Progression, ReplayCycleNeverGivesTheCurrentLevelPlusOne) {
  MakeGameManager(8);
  gm->loopLevelMin = 3;
  for (int round = 0; round < 40; ++round) {
    pdm->SetMaxLevelReached(8);
    DataLevel& d = gm->GetDataLevel();
    d.levelType = LevelType::NormalLevel;
    int current = 3 + round % 6;
    d.level = current;
    // Taken before the call, since drawing shrinks the list. An empty list is refilled, but a
    // single remaining entry may be the current level itself, so that case is left out of the
    // check.
    size_t before = gm->listLevelRandom.size();
    int next = gm->GetNextNormalLevel();
    EXPECT_GE(next, 3);
    EXPECT_LE(next, 8);
    // While more than one entry was left, the drawn entry was never the current level.
    if (before == 0 || before > 1) {
      EXPECT_NE(next, current + 1) << "round " << round;
    }
  }
}

// The entries are 3 to 8: 3 to 7 lead to levels 4 to 8, and 8 wraps to 3, so six draws cover the
// six levels. The order is random, hence the comparison as a multiset.
TEST_F(Progression, ReplayCycleReturnsEveryLevelOncePerCycle) {
  MakeGameManager(8);
  gm->loopLevelMin = 3;
  pdm->SetMaxLevelReached(8);
  gm->GetDataLevel().level = 1;  // not in the cycle, so nothing is removed for it
  std::multiset<int> got;
  for (int i = 0; i < 6; ++i) got.insert(gm->GetNextNormalLevel());
  EXPECT_EQ(got, (std::multiset<int>{3, 4, 5, 6, 7, 8}));
}

// With 8 as the sole entry the draw is certain, and 8 + 1 lies past the eight levels, so the
// result is loopLevelMin.
TEST_F(Progression, DrawnLastLevelWrapsToLoopLevelMin) {
  MakeGameManager(8);
  gm->loopLevelMin = 5;
  pdm->SetMaxLevelReached(8);
  gm->listLevelRandom = {8};
  gm->GetDataLevel().level = 2;
  EXPECT_EQ(gm->GetNextNormalLevel(), 5);
}

TEST_F(Progression, NextNormalLevelIsOnePastTheMaximumReached) {
  MakeGameManager(8);
  pdm->SetMaxLevelReached(4);
  EXPECT_EQ(gm->GetNextNormalLevel(), 5);
}

TEST_F(Progression, ALossLeavesTheStoredRecordUnchanged) {
  MakeGameManager(10);
  Win();
  std::string stored = engine::PlayerPrefs::GetString("DataLevel");
  // A copy, not a reference: GetDataLevel gives access to the live record, and a reference would
  // follow any change the loss made.
  DataLevel before = gm->GetDataLevel();
  Lose();
  // The level really ended: the end-of-level handling ran for the loss.
  EXPECT_EQ(gm->GameStateController()->CurrentGameState(), GameState::END_GAME);
  EXPECT_EQ(engine::PlayerPrefs::GetString("DataLevel"), stored);
  EXPECT_EQ(gm->GetDataLevel(), before);
  EXPECT_EQ(BuildIndex(), 4);
  // A win after the loss still advances from where the record stood.
  Win();
  EXPECT_EQ(BuildIndex(), 5);
  EXPECT_NE(engine::PlayerPrefs::GetString("DataLevel"), stored);
}

// BuildIndex does more than compute here: finding the record on a kind with no levels, it rewrites
// the record to a normal level. d refers to the live record, so the change shows through it.
TEST_F(Progression, DisabledTutorialMovesTheRecordOn) {
  MakeGameManager(10);
  gm->tutorialStartIndex = -1;
  EXPECT_EQ(gm->TotalTutorialLevels(), 0);
  DataLevel& d = gm->GetDataLevel();
  d.levelType = LevelType::Tutorial;
  d.level = 1;
  EXPECT_EQ(BuildIndex(), 4);
  EXPECT_EQ(d.levelType, LevelType::NormalLevel);
}

// A kind outside the enum must throw from both calls and not fall through to some scene.
TEST_F(Progression, AnUnknownLevelKindIsRefused) {
  MakeGameManager(10);
  DataLevel& d = gm->GetDataLevel();
  d.levelType = static_cast<LevelType>(9);
  EXPECT_THROW(BuildIndex(), std::out_of_range);
  EXPECT_THROW(gm->IncreaseLevel(), std::out_of_range);
}

TEST_F(Progression, KeyCollectedIsSavedAndClearedByTheNextWin) {
  MakeGameManager(10);
  gm->OnKeyCollected();
  EXPECT_TRUE(pdm->GetDataLevel().isKeyCollected);
  Win();
  EXPECT_FALSE(pdm->GetDataLevel().isKeyCollected);
}

TEST_F(Progression, StoredProgressIsReadBackAtStartUp) {
  MakeGameManager(10);
  for (int i = 0; i < 3; ++i) Win();
  // Copied because the manager that owns the record goes away with the runtime below.
  DataLevel saved = gm->GetDataLevel();
  // The old runtime is destroyed first; plain assignment would construct the new one while the old
  // still existed. The stored preferences outlive both, which is what stands in for a restart.
  rt.reset();
  rt = std::make_unique<engine::Runtime>();
  MakeGameManager(10);
  EXPECT_EQ(gm->GetDataLevel(), saved);
}

}  // namespace
}  // namespace game::testing
