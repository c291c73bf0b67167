// Rays at foot height over strips of floor, crates and upright capsules laid out at random, as
// characters' rays run: the sweep's caster names what the physics world's ray names (a level
// ray a couple of centimetres over a strip's top is one Bullet's ray may claim to meet), and
// answers exactly as when every object a ray's leaf test lets through is tried, while some of
// the rays do leave far objects out behind a nearer answer of Bullet's; asked for the collider
// alone, it names the one its full answer names.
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
  bool turned;  ///< crates and strips turned about the vertical
  float rise;   ///< strips up to this much above or below one another
  float slope;  ///< a third of the rays climbing or dropping up to this (else level)
};

void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

struct Ray {
  engine::Vector3 from, dir;
  float length;
};

class FloorRays : public WeaponsWorld, public ::testing::WithParamInterface<Layout> {
 protected:
  void TearDown() override {
    SightCaster::SetLeaveOut(true);
    WeaponsWorld::TearDown();
  }
  /// Floor strips of 1.5 to 3 wide side by side, their tops at 0 (give or take `rise`), with
  /// narrow gaps and overlaps, and crates on them; `bodies` upright capsules stand on them.
  void Build(const Layout& lay, int bodies) {
    MakeWorld();
    rng.seed(lay.seed);
    float x = -10;
    for (int i = 0; i < 8; ++i) {
      float width = Uniform(1.5f, 3.0f);
      engine::GameObject* strip = Wall({x + width / 2, -0.5f + Uniform(-lay.rise, lay.rise), 0}, {width, 1, 20});
      strip->name = "Strip" + std::to_string(i);
      if (lay.turned) strip->transform()->set_rotation(engine::Quaternion::Euler(0, Uniform(-20, 20), 0));
      x += width + Uniform(-0.05f, 0.05f);
    }
    for (int i = 0; i < 10; ++i) {
      engine::GameObject* crate = Wall({Uniform(-9, 9), 0.6f, Uniform(-8, 8)}, {1.2f, 1.2f, 1.2f});
      crate->name = "Crate" + std::to_string(i);
      if (lay.turned) crate->transform()->set_rotation(engine::Quaternion::Euler(0, Uniform(0, 90), 0));
    }
    for (int i = 0; i < bodies; ++i) {
      auto* body = engine::GameObject::Create("Body" + std::to_string(i));
      body->transform()->set_position({Uniform(-9, 9), 1, Uniform(-8, 8)});
      body->AddComponent<engine::CapsuleCollider>();
    }
    rt->Step(0.01f);
    engine::Physics::SyncTransforms();
  }
  /// At foot height over the strips, mostly: 2 cm up, as characters stand, or a little off it.
  Ray Next(const Layout& lay, int i) {
    const float heights[] = {0.02f, 0.02f, 0.015f, 0.025f, 0.005f, Uniform(0, 0.1f)};
    Ray r;
    r.from = {Uniform(-9.5f, 9.5f), heights[i % 6], Uniform(-9, 9)};
    float a = Uniform(0, 6.2831853f);
    r.dir = {std::cos(a), i % 3 == 0 ? Uniform(-lay.slope, lay.slope) : 0.0f, std::sin(a)};
    r.length = Uniform(3, 7);
    return r;
  }
  float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }
  std::mt19937 rng;
};

TEST_P(FloorRays, NameWhatThePhysicsWorldsRayNames) {
  const Layout& lay = GetParam();
  Build(lay, 0);
  SightCaster caster;
  int answered = 0, hits = 0;
  for (int i = 0; i < 3000; ++i) {
    Ray r = Next(lay, i);
    ASSERT_TRUE(caster.Gather(r.from, r.length, ~0));
    engine::Collider* who = nullptr;
    float distance = 0;
    SightCaster::Answer answer = caster.Solve(r.dir, r.length, who, distance);
    // The sweep's two ways of asking (with and without the hit's point) agree, the world's ray
    // answering where the caster is unsure.
    engine::RaycastHit full;
    engine::Collider* named = nullptr;
    float reach = 0;
    bool fullMet = caster.Raycast(r.dir, r.length, full);
    ASSERT_EQ(caster.RaycastCollider(r.dir, r.length, named, reach), fullMet) << "ray " << i;
    if (fullMet) {
      ASSERT_EQ(named, full.collider) << "ray " << i;
      ASSERT_EQ(reach, full.distance) << "ray " << i;
    }
    if (answer == SightCaster::Answer::Unsure) continue;
    ++answered;
    engine::RaycastHit expected;
    bool met = engine::Physics::Raycast(r.from, r.dir, expected, r.length, ~0, engine::QueryTriggerInteraction::Ignore);
    hits += met;
    const std::string ray = "ray " + std::to_string(i) + " from (" + std::to_string(r.from.x) + ", " +
                            std::to_string(r.from.y) + ", " + std::to_string(r.from.z) + ") heading (" +
                            std::to_string(r.dir.x) + ", " + std::to_string(r.dir.y) + ", " + std::to_string(r.dir.z) + ")";
    ASSERT_EQ(answer == SightCaster::Answer::Hit, met)
        << ray << ": the world's ray meets " << (met ? expected.collider->gameObject()->name : std::string("nothing"))
        << " at " << expected.distance;
    if (!met) continue;
    ASSERT_EQ(who, expected.collider) << ray << ": the world's ray meets " << expected.collider->gameObject()->name
                                      << " at " << expected.distance << ", the caster " << who->gameObject()->name;
    ASSERT_NEAR(distance, expected.distance, 0.05f) << ray;
  }
  EXPECT_GT(answered, 2900);
  EXPECT_GT(hits, 1000) << "most rays should meet something";
}

TEST_P(FloorRays, AnswerTheSameWithFarObjectsLeftOutOrNot) {
  const Layout& lay = GetParam();
  Build(lay, 6);
  const uint64_t skipped0 = SightCaster::SkippedTries();
  SightCaster caster;
  for (int i = 0; i < 3000; ++i) {
    Ray r = Next(lay, i);
    ASSERT_TRUE(caster.Gather(r.from, r.length, ~0));
    engine::Collider* who = nullptr;
    float distance = 0;
    SightCaster::SetLeaveOut(true);
    SightCaster::Answer answer = caster.Solve(r.dir, r.length, who, distance);
    engine::Collider* everyWho = nullptr;
    float everyDistance = 0;
    SightCaster::SetLeaveOut(false);
    SightCaster::Answer every = caster.Solve(r.dir, r.length, everyWho, everyDistance);
    ASSERT_EQ(answer, every) << "ray " << i;
    ASSERT_EQ(who, everyWho) << "ray " << i;
    ASSERT_EQ(distance, everyDistance) << "ray " << i;
  }
  EXPECT_GT(SightCaster::SkippedTries(), skipped0) << "some rays should have left far objects out";
}

INSTANTIATE_TEST_SUITE_P(Layouts, FloorRays,
                         ::testing::Values(Layout{"LevelStrips", 1, false, 0, 0},
                                           Layout{"StepsOfAFewMillimetres", 2, false, 0.004f, 0},
                                           Layout{"TurnedStripsAndCrates", 3, true, 0.002f, 0},
                                           Layout{"SlopingRays", 4, false, 0.002f, 0.02f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace game::testing
