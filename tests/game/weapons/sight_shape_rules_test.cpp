// Rays at the edges of the cases the sweep's caster answers by geometry: on each side of a
// rule's limit the caster must answer as the physics world's ray does, by geometry where the
// rule holds and by Bullet's own single-object test where it does not.
#include <cmath>
#include <ostream>
#include <string>

#include "engine/physics/physics.h"
#include "game/characters/sight_caster.h"
#include "weapons_world.h"

namespace game::testing {
namespace {

enum class Shape { Box, TurnedBox, Capsule, Sphere };
/// Who should answer: the geometry alone, or Bullet's test of the object.
enum class By { Geometry, Bullet };

struct RuleCase {
  const char* name;
  Shape shape;
  engine::Vector3 from, dir;
  float length;
  By by;
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class ShapeRules : public WeaponsWorld, public ::testing::WithParamInterface<RuleCase> {};

// The box: 2 wide, 2 high, 0.4 deep, its front face at z = 2.8, top at y = 2 (the turned one
// stands 30° round y). The capsule: radius 0.5, 2 high, its bottom tip at (0, 0, 5), as a
// character's body stands over its feet. The sphere: radius 0.5, its bottom at (0, 0, 8).
TEST_P(ShapeRules, AnswerAsThePhysicsWorldsRay) {
  const RuleCase& rc = GetParam();
  MakeWorld();
  auto* go = engine::GameObject::Create("Shape");
  switch (rc.shape) {
    case Shape::Box:
    case Shape::TurnedBox:
      go->transform()->set_position({0, 1, 3});
      if (rc.shape == Shape::TurnedBox) go->transform()->set_rotation(engine::Quaternion::Euler(0, 30, 0));
      go->AddComponent<engine::BoxCollider>()->set_size({2, 2, 0.4f});
      break;
    case Shape::Capsule:
      go->transform()->set_position({0, 1, 5});
      go->AddComponent<engine::CapsuleCollider>();
      break;
    case Shape::Sphere:
      go->transform()->set_position({0, 0.5f, 8});
      go->AddComponent<engine::SphereCollider>();
      break;
  }
  rt->Step(0.01f);
  engine::Physics::SyncTransforms();

  SightCaster caster;
  ASSERT_TRUE(caster.Gather(rc.from, rc.length, ~0));
  engine::Collider* who = nullptr;
  float distance = 0;
  int tries = 0;
  SightCaster::Answer answer = caster.Solve(rc.dir, rc.length, who, distance, &tries);
  engine::RaycastHit expected;
  bool met = engine::Physics::Raycast(rc.from, rc.dir, expected, rc.length, ~0, engine::QueryTriggerInteraction::Ignore);

  ASSERT_NE(answer, SightCaster::Answer::Unsure) << rc.name;
  EXPECT_EQ(answer == SightCaster::Answer::Hit, met) << rc.name;
  if (met && answer == SightCaster::Answer::Hit) {
    EXPECT_EQ(who, expected.collider) << rc.name;
    EXPECT_NEAR(distance, expected.distance, 0.05f) << rc.name;
  }
  EXPECT_EQ(tries == 0, rc.by == By::Geometry) << rc.name << ": " << tries << " single-object tests";
}

constexpr float SLANT_X = 0.995037f, SLANT_Z = 0.0995037f;  // 0.0995 to the face's normal

INSTANTIATE_TEST_SUITE_P(
    Edges, ShapeRules,
    ::testing::Values(
        RuleCase{"box face square on", Shape::Box, {0, 1, 0}, {0, 0, 1}, 4, By::Geometry},
        RuleCase{"box face slanting past the limit", Shape::Box, {-2.5f, 1, 2.6f}, {SLANT_X, 0, SLANT_Z}, 4,
                 By::Bullet},
        RuleCase{"box face a millimetre inside its edge", Shape::Box, {0.999f, 1, 0}, {0, 0, 1}, 4, By::Bullet},
        RuleCase{"a millimetre beside a box edge", Shape::Box, {1.001f, 1, 0}, {0, 0, 1}, 4, By::Bullet},
        RuleCase{"box face at the ray's very end", Shape::Box, {0, 1, 0}, {0, 0, 1}, 2.81f, By::Bullet},
        RuleCase{"box face a centimetre ahead", Shape::Box, {0, 1, 2.79f}, {0, 0, 1}, 4, By::Bullet},
        RuleCase{"level over a box top, from over it", Shape::Box, {0, 2.02f, 3}, {1, 0, 0}, 4, By::Bullet},
        RuleCase{"climbing off a box top, from over it", Shape::Box, {0, 2.02f, 3}, {1, 0.05f, 0}, 4, By::Geometry},
        RuleCase{"level over a box top, from beside it", Shape::Box, {-2, 2.02f, 3}, {1, 0, 0}, 4, By::Bullet},
        RuleCase{"leaving a box from behind it", Shape::Box, {0, 1, 3.5f}, {0, 0, 1}, 4, By::Geometry},
        RuleCase{"turned box face", Shape::TurnedBox, {0, 1, 0}, {0, 0, 1}, 4, By::Geometry},
        RuleCase{"level from a capsule's bottom tip", Shape::Capsule, {0, 0, 5}, {1, 0, 0}, 4, By::Geometry},
        RuleCase{"from the tip, heading steeply in", Shape::Capsule, {0, 0, 5}, {0.2f, 1, 0}, 4, By::Bullet},
        RuleCase{"8 mm off the tip, leaving", Shape::Capsule, {0.09f, 0, 5}, {1, 0, 0}, 4, By::Geometry},
        RuleCase{"8 mm off the tip, heading back under it", Shape::Capsule, {0.09f, 0, 5}, {-1, 0, 0}, 4,
                 By::Bullet},
        RuleCase{"3 mm off the tip, leaving", Shape::Capsule, {0.055f, 0, 5}, {1, 0, 0}, 4, By::Bullet},
        RuleCase{"through a capsule's middle", Shape::Capsule, {0, 1, 2}, {0, 0, 1}, 4, By::Geometry},
        RuleCase{"level from a sphere's bottom", Shape::Sphere, {0, 0, 8}, {1, 0, 0}, 4, By::Geometry}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

}  // namespace
}  // namespace game::testing
