// A whole level with every character computer-controlled, on a baked floor: the counts stay
// consistent frame by frame, zombies rise and chase, and the level ends by its timer.
#include "character_world.h"
#include "game/characters/ai_movers.h"
#include "game/characters/mover_fsm.h"

namespace game::testing {
namespace {

TEST_F(CharacterWorld, AIOnlyLevelKeepsItsCountsAndEnds) {
  MakeWorld(5, 2, 12.0f);
  BakeFloor();
  gm->StartCurrentLevel();
  ASSERT_EQ(level->Characters().size(), 7u);
  // The player walks by itself too: an AI on the human side.
  Character* player = level->Player();
  player->SetPlayer(false);
  player->SetRole(Role::Sword);
  std::vector<engine::Vector3> start;
  for (Character* c : level->Characters()) start.push_back(c->transform()->position());

  bool chased = false;
  int frames = 0;
  for (; frames < 60 * 60 && State() != GameState::END_GAME; ++frames) {
    Step();
    int monsters = 0, humans = 0;
    for (Character* c : level->Characters()) {
      if (!c->IsAlive()) continue;
      (c->GetRole() == Role::Monster ? monsters : humans) += 1;
      if (c->GetRole() == Role::Monster && c->Mover()) {
        auto* a = static_cast<MoverFSM*>(c->Mover())->ActiveMoveBehaviour();
        chased = chased || dynamic_cast<AIChaser*>(a) != nullptr;
      }
    }
    ASSERT_EQ(level->ZombieCount(), monsters) << "frame " << frames;
    ASSERT_EQ(level->HumanCount(), humans) << "frame " << frames;
  }
  EXPECT_EQ(State(), GameState::END_GAME);
  EXPECT_EQ(level->Result(), LevelResult::Win);  // humans outlast the timer
  EXPECT_TRUE(chased);
  int moved = 0;
  for (size_t i = 0; i < start.size(); ++i) {
    engine::Vector3 d = level->Characters()[i]->transform()->position() - start[i];
    d.y = 0;
    moved += d.magnitude() > 1.0f;
  }
  EXPECT_GE(moved, 5);
  for (Character* c : level->Characters()) {
    engine::Vector3 p = c->transform()->position();
    EXPECT_LT(std::max(std::fabs(p.x), std::fabs(p.z)), 20.5f) << c->gameObject()->name;
  }
}

}  // namespace
}  // namespace game::testing
