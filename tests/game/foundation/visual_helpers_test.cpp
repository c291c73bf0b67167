// Self-removing effects, the spinner, the preset pose and the grass field.
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/prefab.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "game/foundation/auto_destructor.h"
#include "game/foundation/preset_positioner.h"
#include "game/foundation/random_grass_bg.h"
#include "game/foundation/spinner.h"

namespace game {
namespace {

using engine::GameObject;

struct EffectPrefab : engine::Prefab {
  EffectPrefab() { id_ = "effect"; }
  GameObject* Build(engine::Transform* parent) const override {
    auto* go = GameObject::Create("effect", parent);
    auto* d = go->AddComponent<AutoDestructor>();
    d->timeDestroy = 1.0f;
    return go;
  }
};

struct Plant : engine::Prefab {
  Plant() { id_ = "plant"; }
  GameObject* Build(engine::Transform* parent) const override { return GameObject::Create("plant", parent); }
};

void StepSeconds(engine::Runtime& rt, float s) { rt.Run(s, 1.0f / 60.0f); }

TEST(AutoDestructorTest, ReturnsToThePoolAfterItsTime) {
  engine::Runtime rt;
  EffectPrefab fx;
  GameObject* go = engine::Pool::Spawn(&fx);
  StepSeconds(rt, 0.9f);
  EXPECT_TRUE(go->activeSelf());
  StepSeconds(rt, 0.2f);
  EXPECT_FALSE(go->activeSelf());
  EXPECT_EQ(engine::Pool::CountAvailable(&fx), 1);
}

TEST(AutoDestructorTest, DeactivationCancelsAndReactivationRestarts) {
  engine::Runtime rt;
  EffectPrefab fx;
  GameObject* go = engine::Pool::Spawn(&fx);
  StepSeconds(rt, 0.8f);
  go->SetActive(false);
  StepSeconds(rt, 1.0f);
  EXPECT_EQ(engine::Pool::CountAvailable(&fx), 0);  // never removed while switched off
  go->SetActive(true);
  StepSeconds(rt, 0.8f);  // a fresh 1 s wait: not yet
  EXPECT_TRUE(go->activeSelf());
  StepSeconds(rt, 0.3f);
  EXPECT_FALSE(go->activeSelf());
  EXPECT_EQ(engine::Pool::CountAvailable(&fx), 1);
}

TEST(AutoDestructorTest, DisableAndDestroyKinds) {
  engine::Runtime rt;
  auto* a = GameObject::Create("a");
  auto* da = a->AddComponent<AutoDestructor>();
  da->isPutToPool = false;
  da->typeDestroy = TypeDestroy::Disable;
  da->timeDestroy = 0.5f;
  a->SetActive(false);
  a->SetActive(true);
  auto* b = GameObject::Create("b");
  auto* db = b->AddComponent<AutoDestructor>();
  db->isPutToPool = false;
  db->typeDestroy = TypeDestroy::Destroy;
  db->timeDestroy = 0.5f;
  b->SetActive(false);
  b->SetActive(true);
  engine::Ref<GameObject> refB(b);
  StepSeconds(rt, 0.6f);
  EXPECT_FALSE(a->activeSelf());
  EXPECT_FALSE(refB);
}

TEST(SpinnerTest, TurnsByItsSpeedPerSecond) {
  engine::Runtime rt;
  auto* go = GameObject::Create("s");
  go->AddComponent<Spinner>();
  StepSeconds(rt, 0.5f);
  EXPECT_NEAR(go->transform()->eulerAngles().y, 60.0f, 0.5f);
}

TEST(PresetPositionerTest, AppliesItsPoseOnActivation) {
  engine::Runtime rt;
  auto* parent = GameObject::Create("p");
  parent->transform()->set_position({10, 0, 0});
  auto* go = GameObject::Create("c", parent->transform());
  auto* pp = go->AddComponent<PresetPositioner>();
  pp->presetPosition = {1, 2, 3};
  pp->presetScale = {2, 2, 2};
  pp->canSet = true;
  go->SetActive(false);
  go->SetActive(true);
  EXPECT_EQ(go->transform()->localPosition(), engine::Vector3(1, 2, 3));
  EXPECT_EQ(go->transform()->localScale(), engine::Vector3(2, 2, 2));
  pp->isLocally = false;
  go->SetActive(false);
  go->SetActive(true);
  EXPECT_EQ(go->transform()->position(), engine::Vector3(1, 2, 3));
}

TEST(RandomGrassBGTest, OnePlantAtMostPerCellOfANineByNineField) {
  engine::Runtime rt;
  engine::Random::InitState(3);
  Plant plant;
  auto* go = GameObject::Create("field");
  auto* g = go->AddComponent<RandomGrassBG>();
  EXPECT_EQ(g->CandidateCells(), 81);
  g->elements.push_back({"always", 10, {&plant}});
  rt.Step(1.0f / 60.0f);
  EXPECT_EQ(go->transform()->childCount(), 81);
  for (auto* ch : go->transform()->children()) {
    auto p = ch->localPosition();
    EXPECT_EQ(p.y, -35.0f);
    EXPECT_GE(p.x, -11.25f);
    EXPECT_LT(p.x, 24.0f + 11.25f);
    float s = ch->localScale().x;
    EXPECT_GE(s, 1.5f);
    EXPECT_LT(s, 3.0f);
  }
}

TEST(RandomGrassBGTest, DensityIsAChanceInTenths) {
  engine::Runtime rt;
  engine::Random::InitState(9);
  Plant plant;
  auto* go = GameObject::Create("field");
  auto* g = go->AddComponent<RandomGrassBG>();
  g->forestSize = 300;  // 100 x 100 cells
  g->elements.push_back({"never", 0, {&plant}});
  g->elements.push_back({"some", 3, {&plant}});
  rt.Step(1.0f / 60.0f);
  int n = go->transform()->childCount();
  EXPECT_GT(n, 2600);
  EXPECT_LT(n, 3400);
}

}  // namespace
}  // namespace game
