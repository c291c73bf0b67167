// Steady play allocates nothing: shipped levels played headless, the player steered as the
// autoplay steers it, every heap allocation of a frame counted (this binary links the counting
// operator new). "Steady" is a frame in which no character died, fell as a ragdoll, turned, rose
// or was spawned, nothing was picked up, no pick-up's effect began or ended, and no object was
// made or freed (a picker laid down, an arrow built for a pool that had none, a prop smashed, a
// zombie's look put on), nor in the two frames before: a death joins its ragdoll in the next fixed physics step, which at 60 frames
// over a 50 Hz step comes within two frames. Such events build objects and may allocate; the
// rest of play (walks, chases, sweeps, swings and shots that meet no one, sounds) must not.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/content.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/storage/json_utility.h"
#include "engine/storage/player_prefs.h"
#include "game/characters/character.h"
#include "game/characters/ragdoll_controller.h"
#include "game/collectibles/collectible.h"
#include "game/game/autoplay_steering.h"
#include "game/game/content_registration.h"
#include "game/game/data_level.h"
#include "game/game/game_fsm.h"
#include "game/game/game_manager.h"
#include "game/game/level_manager.h"
#include "game/player_data/player_data_manager.h"
#include "game/ui/popup_choose_role.h"
#include "game/ui/ui_controller.h"
#include "tests/support/counting_new.h"
#include "tests/support/normal_level_start.h"

namespace game {
namespace {

constexpr float FRAME = 1.0f / 60.0f;
constexpr int WARM_UP_FRAMES = 60 * 2;  // the level's start: its first sweeps, walks and looks
constexpr int PLAYED_FRAMES = 60 * 8;
constexpr int QUIET_AFTER_EVENT = 2;

struct FrameRecord {
  long allocations = 0;
  bool event = false;
};

/// What a character's death, turning or rising changes.
struct CharacterMark {
  bool alive;
  Role role;
  ZombieState zombie;
  bool ragdoll;
  size_t effects;  ///< held pick-up effects: one starting or ending (stealth by standing still) is an event
  bool operator==(const CharacterMark&) const = default;
};

/// What a frame can change that makes it an event: who lives, who plays which role, the objects
/// there are and the pick-ups on offer.
struct WorldMark {
  std::vector<CharacterMark> characters;
  long made = 0, removed = 0;
  int collectibles = 0;  ///< on offer: a pick-up takes one (and hands its taker a new effect)

  void Take(const engine::Runtime& rt) {
    characters.clear();
    if (auto* gm = GameManager::Instance)
      if (LevelManager* level = gm->CurrentLevelManager())
        for (Character* c : level->Characters())
          characters.push_back({c->IsAlive(), c->GetRole(), c->GetZombieState(),
                                c->ragdollController && c->ragdollController->Active(),
                                c->GetCollector() ? c->GetCollector()->HeldEffects() : 0});
    made = rt.ObjectsMade();
    removed = rt.ObjectsRemoved();
    collectibles = 0;
    for (Collectible* c : rt.FindObjectsOfType<Collectible>()) collectibles += c->isAlive;
  }
  bool operator==(const WorldMark&) const = default;
};

class SteadyPlay {
 public:
  ~SteadyPlay() {
    rt_.reset();
    engine::PlayerPrefs::Close();
  }

  /// Loads normal level `level` from seed `seed` and plays to its start; false (with a failure
  /// added) when it never gets there.
  bool Start(int level, uint32_t seed) {
    if (!test_support::BeginNormalLevel(rt_, db_, level, seed)) return false;
    for (int i = 0; i < 60 * 60; ++i) {
      if (db_.errorCount != 0) break;
      auto* gm = GameManager::Instance;
      auto* fsm = gm ? gm->GameStateController() : nullptr;
      if (fsm && fsm->HasEnteredAnyState() && gm->CurrentLevelManager() && !gm->IsLevelLoading()) {
        GameState state = fsm->CurrentGameState();
        if (state == GameState::IN_GAME) return true;
        if (state == GameState::LOBBY) gm->StartCurrentLevel();
        if (state == GameState::CHOOSE_ROLE && gm->uiController && gm->uiController->PopupChooseRoleScreen)
          gm->uiController->PopupChooseRoleScreen->OnClickBtnNoThanks();
      }
      engine::Input::NewFrame(static_cast<float>(rt_->unscaledTime));
      rt_->Step(FRAME);
    }
    ADD_FAILURE() << "level " << level << " did not reach play (content errors: " << db_.errorCount << ")";
    return false;
  }

  bool InPlay() const {
    auto* gm = GameManager::Instance;
    auto* fsm = gm ? gm->GameStateController() : nullptr;
    return fsm && fsm->CurrentGameState() == GameState::IN_GAME;
  }

  /// One frame of play as the executable's autoplay plays it, its allocations counted.
  FrameRecord Frame() {
    before_.Take(*rt_);
    FrameRecord r;
    {
      test_support::AllocScope counted;
      engine::Input::NewFrame(static_cast<float>(rt_->unscaledTime));
      rt_->Step(FRAME);
      if (InPlay()) steering_.Steer();
      r.allocations = counted.count();
    }
    after_.Take(*rt_);
    r.event = !(before_ == after_);
    return r;
  }

  int ContentErrors() const { return db_.errorCount; }

 private:
  std::optional<engine::Runtime> rt_;
  engine::ContentDatabase db_;
  AutoplaySteering steering_;
  WorldMark before_, after_;
};

TEST(SteadyPlayAllocation, CounterSeesAFrameThatAllocates) {
  test_support::AllocScope counted;
  std::vector<int> made(64, 1);
  EXPECT_GT(counted.count(), 0);
  EXPECT_EQ(made.size(), 64u);
}

// Screens showing an item (the end-of-level reward popup) ask every frame whether it is owned.
TEST(SteadyPlayAllocation, AskingWhetherAnItemIsOwnedAllocatesNothing) {
  engine::PlayerPrefs::OpenInMemory();
  engine::PlayerPrefs::DeleteAll();
  PlayerDataManager::SetUnlockSkin(TypeEquipment::HAT, 12345);
  EXPECT_TRUE(PlayerDataManager::GetUnlockSkin(TypeEquipment::HAT, 12345));  // its first ask sizes the key
  long counted = 0;
  bool owned = true, other = true;
  {
    test_support::AllocScope scope;
    for (int i = 0; i < 10; ++i) owned = owned && PlayerDataManager::GetUnlockSkin(TypeEquipment::HAT, 12345);
    other = PlayerDataManager::GetUnlockSkin(TypeEquipment::SKIN, 12345);
    counted = scope.count();
  }
  EXPECT_TRUE(owned);
  EXPECT_FALSE(other) << "the kept key is rebuilt for every ask";
  EXPECT_EQ(counted, 0);
  engine::PlayerPrefs::Close();
}

struct Case {
  int level;
  uint32_t seed;
};

// Levels 1 (swords and bats against zombies), 2 and 3 (bows too), on seeds whose first ten
// seconds the player lives through and whose window is mostly free of events.
TEST(SteadyPlayAllocation, ShippedLevelsAllocateNothingBetweenEvents) {
  const Case cases[] = {{1, 1}, {1, 3},  {1, 5}, {1, 7}, {1, 12}, {2, 1}, {2, 2},
                        {3, 1}, {3, 2},  {3, 3}, {3, 4}, {3, 5},  {3, 6}, {3, 14}};
  for (Case c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + ", seed " + std::to_string(c.seed));
    SteadyPlay play;
    if (!play.Start(c.level, c.seed)) continue;
    for (int i = 0; i < WARM_UP_FRAMES && play.InPlay(); ++i) play.Frame();
    if (!play.InPlay()) {
      ADD_FAILURE() << "the level ended in its first seconds";
      continue;
    }
    std::vector<FrameRecord> frames;
    frames.reserve(PLAYED_FRAMES);
    while (static_cast<int>(frames.size()) < PLAYED_FRAMES && play.InPlay()) frames.push_back(play.Frame());
    EXPECT_EQ(play.ContentErrors(), 0);

    int steady = 0, events = 0;
    long steadyAllocations = 0, eventAllocations = 0;
    std::ostringstream where;
    int listed = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
      bool quiet = true;
      for (size_t back = 0; back <= QUIET_AFTER_EVENT && back <= i; ++back) quiet = quiet && !frames[i - back].event;
      events += frames[i].event;
      if (!quiet) {
        eventAllocations += frames[i].allocations;
        continue;
      }
      ++steady;
      steadyAllocations += frames[i].allocations;
      if (frames[i].allocations > 0 && listed++ < 12) where << " frame " << i << ": " << frames[i].allocations << ";";
    }
    // The window must be mostly steady, or the rule above would excuse anything.
    EXPECT_GE(steady, PLAYED_FRAMES * 3 / 5) << events << " event frames in " << frames.size();
    EXPECT_EQ(steadyAllocations, 0) << "allocations in " << steady << " steady frames:" << where.str()
                                    << " (event frames allocated " << eventAllocations << ")";
  }
}

}  // namespace
}  // namespace game
