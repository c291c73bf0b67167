// The level's end and its start as figures show them: monsters rise from a human look, the
// timer's end blows every monster up (ragdoll, push, blood), winners turn round over a moment
// and hand in what they collected, and survivors leave the end with their human look.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/rigidbody.h"
#include "game/characters/blood_controller.h"
#include "game/characters/skin_changer.h"
#include "game/game/game_actions.h"
#include "game/game/template_storage.h"
#include "health_world.h"

namespace game::testing {
namespace {

class BloodPrefab : public engine::Prefab {
 public:
  BloodPrefab() { id_ = "end_blood"; }
  engine::GameObject* Build(engine::Transform* parent) const override {
    auto* go = engine::GameObject::Create("Blood", parent);
    go->SetActive(false);
    engine::GameObject::Create("BloodSplashFX", go->transform())->AddComponent<engine::ParticleSystem>();
    go->AddComponent<BloodController>();
    go->SetActive(true);
    return go;
  }
};

class EndGameTest : public HealthWorld {
 protected:
  /// A character template with the figure, its ragdoll and a skin changer on the model.
  class FigureCharacterPrefab : public CharacterPrefab {
   public:
    using CharacterPrefab::CharacterPrefab;
    engine::GameObject* Build(engine::Transform* parent) const override {
      engine::GameObject* go = CharacterPrefab::Build(parent);
      engine::GameObject* model = AddFigure(go);
      model->SetActive(false);
      model->AddComponent<RagdollController>();
      model->AddComponent<SkinChanger>();
      model->SetActive(true);
      return go;
    }
  };

  void SetUp() override {
    HealthWorld::SetUp();
    prefabs.clear();
    for (int i = 0; i < 4; ++i) prefabs.push_back(std::make_unique<FigureCharacterPrefab>("f" + std::to_string(i)));
  }
  void MakeFigureLevel(int humans, int monsters, float levelTime) {
    MakeWorld(humans, monsters, levelTime);
    AddGround();
    auto* store = engine::GameObject::Create("TemplateStorage")->AddComponent<TemplateStorage>();
    store->BloodController = &blood;
  }
  std::vector<Character*> Monsters() {
    std::vector<Character*> out;
    for (Character* c : level->Characters())
      if (c->GetRole() == Role::Monster) out.push_back(c);
    return out;
  }
  static bool LooksHuman(Character* c) { return c->skinChanger->CutOffHeight() < c->skinChanger->minCutOutHeight + 1e-3f; }
  BloodPrefab blood;
};

TEST_F(EndGameTest, RisingMonstersStartFromTheHumanLook) {
  MakeFigureLevel(3, 2, 60);
  gm->StartCurrentLevel();
  // Spawned as monsters: the zombie look until the countdown raises them.
  for (Character* m : Monsters()) EXPECT_FALSE(LooksHuman(m));
  StepUntil(GameState::PRE_START_GAME);
  ASSERT_EQ(Monsters().size(), 2u);
  for (Character* m : Monsters()) EXPECT_TRUE(LooksHuman(m)) << m->gameObject()->name;
  // The sweep (0.75 s on) brings the zombie look back as they rise.
  StepSeconds(3.0f, 1.0f / 60.0f);
  for (Character* m : Monsters()) EXPECT_FALSE(LooksHuman(m)) << m->gameObject()->name;
}

TEST_F(EndGameTest, TimersEndBlowsUpEachMonsterWithItsRagdollAPushAndBlood) {
  MakeFigureLevel(3, 2, 1.0f);
  gm->StartCurrentLevel();
  StepUntil(GameState::END_GAME);
  ASSERT_EQ(level->Result(), LevelResult::Win);
  std::vector<Character*> monsters = Monsters();
  ASSERT_EQ(monsters.size(), 2u);
  for (Character* m : monsters) EXPECT_FALSE(m->ragdollController->Active());
  Character* first = monsters[0];
  int frames = 0;
  for (; frames < 30 && first->IsAlive(); ++frames) Step();
  EXPECT_NEAR(frames, 6, 1);  // 0.1 s
  EXPECT_TRUE(first->ragdollController->Active());
  engine::Rigidbody* hips = first->ragdollController->RagdollRigidbodies().front();
  // 30 units of impulse up on the hips: rising at impulse / mass before gravity and the joints act.
  EXPECT_NEAR(hips->velocity().y, 30.0f / hips->mass, 0.5f);
  BloodController* splash = hips->GetComponentInChildren<BloodController>(true);
  ASSERT_NE(splash, nullptr);
  EXPECT_TRUE(splash->splashPlaying);
  EXPECT_TRUE(monsters[1]->IsAlive());
  Step(6);
  EXPECT_TRUE(monsters[1]->ragdollController->Active());
}

TEST_F(EndGameTest, AHumanFallingWhenTheTimerEndsStandsUpAgain) {
  MakeFigureLevel(3, 1, 1.0f);
  gm->StartCurrentLevel();
  StepUntil(GameState::IN_GAME);
  Character* human = level->Characters().back();
  ASSERT_NE(human->GetRole(), Role::Monster);
  StepSeconds(0.8f, 1.0f / 60.0f);
  human->ResurrectAsZombie(2.0f);  // bitten just before the end: it falls
  ASSERT_TRUE(human->ragdollController->Active());
  StepUntil(GameState::END_GAME);
  ASSERT_EQ(human->GetRole(), Role::Human);
  ASSERT_EQ(human->GetZombieState(), ZombieState::Transforming);
  Step();
  EXPECT_FALSE(human->ragdollController->Active());
  EXPECT_FALSE(human->CanTurnToZombie());
}

TEST_F(EndGameTest, WinnersTurnRoundOverAFifthOfASecondAndHandInTheirPickUps) {
  MakeFigureLevel(3, 1, 1.0f);
  gm->StartCurrentLevel();
  StepUntil(GameState::IN_GAME);
  Character* player = level->Player();
  player->transform()->set_rotation(engine::Quaternion::Euler(0, 0, 0));
  player->GetCollector()->SetResource(CollectibleType::Speed, 4);
  StepUntil(GameState::END_GAME);
  ASSERT_EQ(level->Result(), LevelResult::Win);
  EXPECT_EQ(player->GetCollector()->GetResource(CollectibleType::Speed), 0.0f);
  auto yaw = [&] { return std::fabs(std::remainder(player->transform()->eulerAngles().y, 360.0f)); };
  EXPECT_LT(yaw(), 60.0f);  // not turned at once
  Step(6);
  EXPECT_GT(yaw(), 20.0f);
  EXPECT_LT(yaw(), 175.0f);
  Step(9);
  EXPECT_NEAR(yaw(), 180.0f, 0.5f);
}

TEST_F(EndGameTest, SurvivorsLeaveTheEndWithTheirHumanLook) {
  MakeFigureLevel(3, 1, 1.0f);
  gm->StartCurrentLevel();
  StepUntil(GameState::IN_GAME);
  Character* human = level->Characters().back();
  ASSERT_NE(human->GetRole(), Role::Monster);
  human->skinChanger->SetZombie(true);  // as a sweep cut short leaves it
  StepUntil(GameState::END_GAME);
  ASSERT_TRUE(human->IsAlive());
  gm->GameStateController()->ChangeState(GameState::LOBBY);
  EXPECT_TRUE(LooksHuman(human));
  EXPECT_TRUE(human->CanTurnToZombie());
}

}  // namespace
}  // namespace game::testing
