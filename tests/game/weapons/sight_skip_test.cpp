// Rays whose far objects the sweep's caster leaves out behind a nearer answer of Bullet's:
// over strips of floor, crates and upright capsules laid out at random, every ray is answered
// exactly as when every object its leaf test lets through is tried, while some of the rays do
// leave objects out.
#include <random>
#include <string>

#include "engine/physics/physics.h"
#include "game/characters/sight_caster.h"
#include "weapons_world.h"

namespace game::testing {
namespace {

struct Layout {
  const char* name;
  unsigned seed;
  bool turned;       ///< crates and strips turned about the vertical
  float rise;        ///< strips up to this much above or below one another
  float slope;       ///< rays climbing or dropping up to this (a level ray: 0)
};

void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

class FarObjectsLeftOut : public WeaponsWorld, public ::testing::WithParamInterface<Layout> {
 protected:
  void TearDown() override {
    SightCaster::SetLeaveOut(true);
    WeaponsWorld::TearDown();
  }
};

TEST_P(FarObjectsLeftOut, AnswerAsThePhysicsWorldsRay) {
  const Layout& lay = GetParam();
  MakeWorld();
  std::mt19937 rng(lay.seed);
  auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  // Floor strips 2.5 wide side by side, their tops at 0 (give or take `rise`), with narrow gaps
  // and overlaps; crates on them; upright capsules standing on them, as characters do.
  float x = -10;
  for (int i = 0; i < 8; ++i) {
    float width = uniform(1.5f, 3.0f);
    engine::GameObject* strip = Wall({x + width / 2, -0.5f + uniform(-lay.rise, lay.rise), 0}, {width, 1, 20});
    if (lay.turned) strip->transform()->set_rotation(engine::Quaternion::Euler(0, uniform(-20, 20), 0));
    x += width + uniform(-0.05f, 0.05f);
  }
  for (int i = 0; i < 10; ++i) {
    engine::GameObject* crate = Wall({uniform(-9, 9), 0.6f, uniform(-8, 8)}, {1.2f, 1.2f, 1.2f});
    if (lay.turned) crate->transform()->set_rotation(engine::Quaternion::Euler(0, uniform(0, 90), 0));
  }
  for (int i = 0; i < 6; ++i) {
    auto* body = engine::GameObject::Create("Body");
    body->transform()->set_position({uniform(-9, 9), 1, uniform(-8, 8)});
    body->AddComponent<engine::CapsuleCollider>();
  }
  rt->Step(0.01f);
  engine::Physics::SyncTransforms();

  const uint64_t skipped0 = SightCaster::SkippedTries();
  int answered = 0, hits = 0;
  SightCaster caster;
  for (int i = 0; i < 3000; ++i) {
    // At foot height over the strips, mostly: 2 cm up, as characters stand, or a little off it.
    const float heights[] = {0.02f, 0.02f, 0.015f, 0.025f, 0.005f, uniform(0, 0.1f)};
    engine::Vector3 from{uniform(-9.5f, 9.5f), heights[i % 6], uniform(-9, 9)};
    float a = uniform(0, 6.2831853f);
    engine::Vector3 dir{std::cos(a), i % 3 == 0 ? uniform(-lay.slope, lay.slope) : 0.0f, std::sin(a)};
    const float length = uniform(3, 7);
    ASSERT_TRUE(caster.Gather(from, length, ~0));
    engine::Collider* who = nullptr;
    float distance = 0;
    SightCaster::SetLeaveOut(true);
    SightCaster::Answer answer = caster.Solve(dir, length, who, distance);
    engine::Collider* everyWho = nullptr;
    float everyDistance = 0;
    SightCaster::SetLeaveOut(false);
    SightCaster::Answer every = caster.Solve(dir, length, everyWho, everyDistance);
    const std::string ray = "ray " + std::to_string(i);
    ASSERT_EQ(answer, every) << ray;
    ASSERT_EQ(who, everyWho) << ray;
    ASSERT_EQ(distance, everyDistance) << ray;
    answered += answer != SightCaster::Answer::Unsure;
    hits += answer == SightCaster::Answer::Hit;
  }
  EXPECT_GT(answered, 2900);
  EXPECT_GT(hits, 1000) << "most rays should meet something";
  EXPECT_GT(SightCaster::SkippedTries(), skipped0) << "some rays should have left far objects out";
}

INSTANTIATE_TEST_SUITE_P(Layouts, FarObjectsLeftOut,
                         ::testing::Values(Layout{"LevelStrips", 1, false, 0, 0},
                                           Layout{"StepsOfAFewMillimetres", 2, false, 0.004f, 0},
                                           Layout{"TurnedStripsAndCrates", 3, true, 0.002f, 0},
                                           Layout{"SlopingRays", 4, false, 0.002f, 0.02f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace game::testing
