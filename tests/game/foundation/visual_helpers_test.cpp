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
#include "game/foundation/visual_modifiers.h"
#include "game/foundation/character_animator_hashed_key.h"
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/render/material.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderers.h"
#include <set>

namespace game {
namespace {

using engine::GameObject;

struct EffectPrefab : engine::Prefab {
  EffectPrefab() { id_ = "effect"; }
  GameObject* Build(engine::Transform* parent) const override {
    auto* go = GameObject::Create("effect", parent);
    auto* d = go->AddComponent<AutoDestructor>();
    // The pool tests below place their steps on either side of this one-second wait.
    d->timeDestroy = 1.0f;
    return go;
  }
};

struct Plant : engine::Prefab {
  Plant() { id_ = "plant"; }
  GameObject* Build(engine::Transform* parent) const override { return GameObject::Create("plant", parent); }
};

// Advances the runtime in frames of 1/60 s, so timed effects end on a frame boundary and the
// checks leave a margin around the exact moment.
void StepSeconds(engine::Runtime& rt, float s) { rt.Run(s, 1.0f / 60.0f); }

TEST(AutoDestructorTest, ReturnsToThePoolAfterItsTime) {
  engine::Runtime rt;
  EffectPrefab fx;
  GameObject* go = engine::Pool::Spawn(&fx);
  StepSeconds(rt, 0.9f);
  EXPECT_TRUE(go->activeSelf());
  StepSeconds(rt, 0.2f);
  // 0.9 s and 0.2 s add up to 1.1 s, just past the wait; the object is switched off and counted as
  // available rather than destroyed.
  EXPECT_FALSE(go->activeSelf());
  EXPECT_EQ(engine::Pool::CountAvailable(&fx), 1);
}

TEST(AutoDestructorTest, DeactivationCancelsAndReactivationRestarts) {
  engine::Runtime rt;
  EffectPrefab fx;
  GameObject* go = engine::Pool::Spawn(&fx);
  StepSeconds(rt, 0.8f);
  go->SetActive(false);
  // 1.8 s have now passed since the spawn, so a wait that kept running while inactive would have
  // ended by this point.
  StepSeconds(rt, 1.0f);
  EXPECT_EQ(engine::Pool::CountAvailable(&fx), 0);  // never removed while switched off
  go->SetActive(true);
  StepSeconds(rt, 0.8f);  // a fresh 1 s wait: not yet
  EXPECT_TRUE(go->activeSelf());
  // Makes 1.1 s since reactivation. The 0.8 s from before the switch-off do not count towards it.
  StepSeconds(rt, 0.3f);
  EXPECT_FALSE(go->activeSelf());
  EXPECT_EQ(engine::Pool::CountAvailable(&fx), 1);
}

TEST(AutoDestructorTest, DisableAndDestroyKinds) {
  engine::Runtime rt;
  auto* a = GameObject::Create("a");
  auto* da = a->AddComponent<AutoDestructor>();
  // With pooling off, typeDestroy decides how the object ends.
  da->isPutToPool = false;
  da->typeDestroy = TypeDestroy::Disable;
  da->timeDestroy = 0.5f;
  // Turning the object off and on restarts the wait, so that it uses the settings made after the
  // component was added.
  a->SetActive(false);
  a->SetActive(true);
  auto* b = GameObject::Create("b");
  auto* db = b->AddComponent<AutoDestructor>();
  db->isPutToPool = false;
  db->typeDestroy = TypeDestroy::Destroy;
  db->timeDestroy = 0.5f;
  b->SetActive(false);
  b->SetActive(true);
  // b is freed during the steps, so only a Ref can be asked about it afterwards; a is merely
  // switched off and its pointer stays valid.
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
  // Expects 120 degrees per second about Y with the default speed, so half a second gives 60. The
  // tolerance is below the 2 degrees turned in one frame.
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
  // The pose is applied on activation, so the fields set above have no effect until the object is
  // switched off and on again.
  go->SetActive(false);
  go->SetActive(true);
  EXPECT_EQ(go->transform()->localPosition(), engine::Vector3(1, 2, 3));
  EXPECT_EQ(go->transform()->localScale(), engine::Vector3(2, 2, 2));
  // The parent at x = 10 separates the two modes: the local pose (1, 2, 3) lies at world (11, 2,
  // 3), while the world pose must end at (1, 2, 3) itself.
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
  // A density of 10 in 10 plants in every cell, which makes the child count exactly 81.
  g->elements.push_back({"always", 10, {&plant}});
  // Planting happens in this step and not when the component is added, which leaves time to fill
  // elements.
  rt.Step(1.0f / 60.0f);
  EXPECT_EQ(go->transform()->childCount(), 81);
  for (auto* ch : go->transform()->children()) {
    auto p = ch->localPosition();
    EXPECT_EQ(p.y, -35.0f);
    EXPECT_GE(p.x, -11.25f);
    // Cells are 3 units apart, so the ninth one starts at 24; the scatter stays within 11.25
    // either way of a cell's origin.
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
  // A density of 0 must never plant and must not use up the cell either, so the next element still
  // gets its chance.
  g->elements.push_back({"never", 0, {&plant}});
  g->elements.push_back({"some", 3, {&plant}});
  rt.Step(1.0f / 60.0f);
  int n = go->transform()->childCount();
  // 10000 cells at 3 in 10 average 3000 plants with a spread of about 46, so the limits at 400
  // either side are generous.
  EXPECT_GT(n, 2600);
  EXPECT_LT(n, 3400);
}

TEST(AutoRandomValueTest, CoversItsWholeRangeAndRespectsTheStopValue) {
  engine::Runtime rt;
  engine::Random::InitState(5);
  std::string error;
  auto controller = engine::AnimatorController::LoadFile(std::string(HH_CONTENT_DIR) + "/anim/character.json", error);
  ASSERT_TRUE(controller) << error;
  auto* go = GameObject::Create("model");
  auto* anim = go->AddComponent<engine::Animator>();
  anim->set_runtimeAnimatorController(controller);
  auto* arv = go->AddComponent<AutoRandomValue>();
  arv->valueParameter = "RandomValue";
  arv->minValue = 1;
  arv->maxValue = 3;
  arv->stopValue = 9;
  arv->stateName = "Idle";
  rt.Step(0.02f);  // finds its animator
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) {
    arv->SetTrigger();
    seen.insert(anim->GetInteger("RandomValue"));
  }
  // Both ends of the range can be drawn. With 200 draws over three values, missing one by chance
  // is practically impossible.
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
  // 9 lies outside 1 to 3, so no draw can produce it; finding it unchanged shows that the trigger
  // left the parameter alone.
  anim->SetInteger("RandomValue", 9);
  arv->SetTrigger();
  EXPECT_EQ(anim->GetInteger("RandomValue"), 9);
  anim->SetInteger("RandomValue", 2);
  arv->set_enabled(false);
  arv->SetTrigger();
  EXPECT_EQ(anim->GetInteger("RandomValue"), 2);
}

TEST(MaterialModifiersTest, ValuePingPongsPerFrameAndUVScrollsPerSecond) {
  engine::Runtime rt;
  auto* go = GameObject::Create("m");
  auto* r = go->AddComponent<engine::MeshRenderer>();
  r->primitiveName = "Cube";
  r->set_sharedMaterial(std::make_shared<engine::Material>("Standard"));
  auto* mv = go->AddComponent<MaterialValueModifier>();
  mv->propertyName = "_CutOffHeight";
  mv->valueMin = 0;
  mv->valueMax = 0.25f;
  // Added once per frame, whatever the frame's length: each 0.25 s step moves the value by 0.1,
  // not by 0.025.
  mv->speed = 0.1f;
  auto* uv = go->AddComponent<AutoScrollUV>();
  uv->scrollSpeed = {1, 0.5f};
  std::vector<float> values;
  for (int i = 0; i < 6; ++i) {
    rt.Step(0.25f);
    values.push_back(r->sharedMaterial()->GetFloat("_CutOffHeight"));
  }
  // The third step would reach 0.3 and is held at 0.25, where the direction turns; the sixth would
  // reach -0.05 and is held at 0.
  std::vector<float> expected = {0.1f, 0.2f, 0.25f, 0.15f, 0.05f, 0.0f};
  for (size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], expected[i], 1e-5f) << i;
  engine::Vector2 off = r->sharedMaterial()->GetTextureOffset("_MainTex");
  // Six steps of 0.25 s make 1.5 s, so speeds 1 and 0.5 give 1.5 and 0.75. The offset is not
  // wrapped back into 0 to 1.
  EXPECT_NEAR(off.x, 1.5f, 1e-4f);
  EXPECT_NEAR(off.y, 0.75f, 1e-4f);
}

TEST(MaterialModifiersTest, RandomColourIsAPastel) {
  engine::Runtime rt;
  auto* go = GameObject::Create("m");
  // Kept inactive while the parts are added, so the renderer is fully set up before the modifier
  // first becomes active.
  go->SetActive(false);
  auto* r = go->AddComponent<engine::MeshRenderer>();
  r->primitiveName = "Cube";
  go->AddComponent<MaterialModifier>();
  go->SetActive(true);
  float h, s, v;
  engine::Color::RGBToHSV(r->material()->color(), h, s, v);
  // Hue is the random part and is left unchecked; saturation and value are fixed.
  EXPECT_NEAR(s, 0.25f, 1e-3f);
  EXPECT_NEAR(v, 0.87f, 1e-3f);
}

struct SparkPrefab : engine::Prefab {
  SparkPrefab() { id_ = "spark"; }
  GameObject* Build(engine::Transform* parent) const override {
    auto* go = GameObject::Create("spark", parent);
    go->AddComponent<engine::ParticleSystem>();
    // Sits on the same object as the particle system whose end it waits for.
    go->AddComponent<AutoDestructorFX>();
    return go;
  }
};

TEST(AutoDestructorFXTest, ReturnsToThePoolWhenItsParticlesStop) {
  engine::Runtime rt;
  SparkPrefab spark;
  GameObject* go = engine::Pool::Spawn(&spark);
  auto* ps = go->GetComponent<engine::ParticleSystem>();
  ps->Play();
  // A step while the particles play must leave the object alone, so the return below is caused by
  // the stop and not by time alone.
  rt.Step(0.02f);
  EXPECT_TRUE(go->activeSelf());
  ps->Stop(true);
  rt.Step(0.02f);
  EXPECT_FALSE(go->activeSelf());
  EXPECT_EQ(engine::Pool::CountAvailable(&spark), 1);
}

TEST(CharacterAnimatorHashedKeyTest, IsTheHashOfTheActionName) {
  // Compared with the engine's own hash of the name, so the check depends on no literal hash
  // value.
  EXPECT_EQ(CharacterAnimatorHashedKey::ToAnimatorHashedKey(CharacterAction::Run), engine::Animator::StringToHash("Run"));
  EXPECT_EQ(CharacterAnimatorHashedKey::ToAnimatorHashedKey(CharacterAction::Run),
            CharacterAnimatorHashedKey::ToAnimatorHashedKey(CharacterAction::Run));
  EXPECT_NE(CharacterAnimatorHashedKey::ToAnimatorHashedKey(CharacterAction::Attack),
            CharacterAnimatorHashedKey::ToAnimatorHashedKey(CharacterAction::Run));
}

}  // namespace
}  // namespace game
