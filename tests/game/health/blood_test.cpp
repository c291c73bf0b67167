// The pooled blood splash: its shrinking pulses, the size reset and the pool return, and a
// splash cut short by a parent switched off.
#include <gtest/gtest.h>

#include "engine/core/prefab.h"
#include "game/characters/blood_controller.h"
#include "game/foundation/object_pool.h"
#include "health_world.h"

namespace game::testing {
namespace {

class BloodPrefab : public engine::Prefab {
 public:
  BloodPrefab() { id_ = "test_blood"; }
  engine::GameObject* Build(engine::Transform* parent) const override {
    auto* go = engine::GameObject::Create("Blood", parent);
    go->SetActive(false);
    engine::GameObject::Create("BloodSplashFX", go->transform())->AddComponent<engine::ParticleSystem>();
    go->AddComponent<BloodController>();
    go->SetActive(true);
    return go;
  }
};

class BloodTest : public HealthWorld {
 protected:
  BloodController* Spawn() {
    return ObjectPool::Spawn<BloodController>(&prefab, engine::Vector3{0, 1, 0}, engine::Quaternion::identity());
  }
  static float Scale(BloodController* b) { return b->bloodSplashFX->transform()->localScale().x; }
  BloodPrefab prefab;
};

TEST_F(BloodTest, HalfSizeSplashStepsDownThenReturnsToThePoolAtSizeOne) {
  MakeWorld();
  BloodController* b = Spawn();
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->bloodSplashFX, nullptr);
  b->Size = 0.5f;
  b->SplashBlood();
  EXPECT_TRUE(b->splashPlaying);
  EXPECT_FLOAT_EQ(Scale(b), 2.0f);
  EXPECT_TRUE(b->bloodSplashFX->isPlaying());
  EXPECT_FLOAT_EQ(b->bloodSplashFX->startLifetime, 0.4f);
  // Checked between the step boundaries (0.4, 0.7, 1.0, 1.2, 1.4 s).
  const struct {
    float at;
    float scale;
  } expected[] = {{0.2f, 2.0f}, {0.55f, 1.5f}, {0.85f, 1.0f}, {1.1f, 0.5f}, {1.3f, 0.5f}};
  float now = 0;
  for (const auto& e : expected) {
    StepSeconds(e.at - now, 0.01f);
    now = e.at;
    EXPECT_FLOAT_EQ(Scale(b), e.scale) << "at " << e.at << " s";
    EXPECT_TRUE(b->gameObject()->activeSelf());
  }
  EXPECT_FLOAT_EQ(b->bloodSplashFX->startLifetime, 0.8f) << "doubled at the third pulse";
  StepSeconds(0.2f, 0.01f);
  EXPECT_FALSE(b->gameObject()->activeSelf()) << "back in the pool";
  EXPECT_FALSE(b->splashPlaying);
  EXPECT_FLOAT_EQ(b->Size, 1.0f);

  // The pool hands the same object out again; without a new size it splashes at full size.
  BloodController* again = Spawn();
  EXPECT_EQ(again, b);
  again->SplashBlood();
  EXPECT_FLOAT_EQ(Scale(again), 4.0f);
}

TEST_F(BloodTest, InactiveBloodDoesNotSplash) {
  MakeWorld();
  BloodController* b = Spawn();
  b->gameObject()->SetActive(false);
  b->SplashBlood();
  EXPECT_FALSE(b->splashPlaying);
}

TEST_F(BloodTest, ParentSwitchedOffMidSplashRestartsOrReturnsAfterAFrame) {
  MakeWorld();
  auto* body = engine::GameObject::Create("Bone");
  BloodController* b = Spawn();
  b->transform()->SetParent(body->transform(), true);
  b->SplashBlood();
  StepSeconds(0.5f, 0.01f);
  ASSERT_FLOAT_EQ(Scale(b), 3.0f);

  // Off and on again within the frame: the splash starts over.
  body->SetActive(false);
  EXPECT_FALSE(b->splashPlaying);
  body->SetActive(true);
  rt->Step(0.01f);
  EXPECT_TRUE(b->splashPlaying);
  EXPECT_FLOAT_EQ(Scale(b), 4.0f);

  // Off for good: back to the pool a frame later.
  StepSeconds(0.1f, 0.01f);
  body->SetActive(false);
  rt->Step(0.01f);
  EXPECT_FALSE(b->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(b->Size, 1.0f);
}

}  // namespace
}  // namespace game::testing
