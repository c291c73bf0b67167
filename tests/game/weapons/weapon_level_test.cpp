// A whole level with every character computer-controlled and armed: it ends by kills and
// bites before its timer, with counts that match the bodies and an event log that says who
// killed or bit whom.
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/diag/event_log.h"
#include "weapons_world.h"

namespace game::testing {
namespace {

TEST_F(WeaponsWorld, AIOnlyLevelEndsByKillsWithConsistentCounts) {
  MakeWorld(4, 2, 300.0f);
  BakeFloor();
  std::string path = std::string(HH_BINARY_DIR) + "/weapons_level_events.jsonl";
  ASSERT_TRUE(engine::EventLog::Open(path));
  gm->StartCurrentLevel();
  ASSERT_EQ(level->Characters().size(), 6u);
  Character* player = level->Player();
  player->SetPlayer(false);  // the player walks and fights by itself too
  int i = 0;
  for (Character* c : level->Characters()) {
    // Two swords, a bat and a hunter against the monsters.
    if (c->GetRole() != Role::Monster) {
      c->SetRole(i == 0 ? Role::Bat : i == 1 ? Role::Hunter : Role::Sword);
      ++i;
    }
    Arm(c, c->GetRole() == Role::Hunter);
  }
  int frames = 0;
  const int maxFrames = 60 * 290;
  for (; frames < maxFrames && State() != GameState::END_GAME; ++frames) {
    Step();
    int monsters = 0, humans = 0;
    for (Character* c : level->Characters()) {
      if (!c->IsAlive()) continue;
      (c->GetRole() == Role::Monster ? monsters : humans) += 1;
    }
    ASSERT_EQ(level->ZombieCount(), monsters) << "frame " << frames;
    ASSERT_EQ(level->HumanCount(), humans) << "frame " << frames;
  }
  engine::EventLog::Close();
  ASSERT_EQ(State(), GameState::END_GAME) << "no side won within " << frames << " frames";
  EXPECT_LT(frames, maxFrames);
  EXPECT_TRUE(level->ZombieCount() == 0 || level->HumanCount() == 0);

  // Every death in the log names its killer, and the dead are exactly the bodies down.
  std::ifstream in(path);
  std::string line;
  int died = 0, bitten = 0;
  while (std::getline(in, line)) {
    auto j = nlohmann::json::parse(line);
    if (j["type"] == "died") {
      ++died;
      EXPECT_FALSE(j["killer"].is_null()) << line;
    }
    if (j["type"] == "role_changed" && j["role"] == std::string(RoleName(Role::Monster))) ++bitten;
  }
  int dead = 0;
  for (Character* c : level->Characters()) dead += c->IsAlive() ? 0 : 1;
  EXPECT_EQ(died, dead);
  EXPECT_GT(died + bitten, 0);
}

}  // namespace
}  // namespace game::testing
