// Hand-made scenes where the sweep's caster and the physics world's rays could part: each
// sweep is run both ways and must list the same targets and props at the same distances,
// and, where the scene leaves no doubt, the ones a player would expect.
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/physics/physics.h"

#include "game/characters/field_of_view.h"
#include "game/characters/sight_caster.h"
#include "sight_sweep_record.h"
#include "weapons_world.h"

namespace game::testing {
namespace {

enum class Expect { Anything, Target, Prop, Nothing };

struct SightCase {
  const char* name;
  float viewerHeight;      ///< the viewer stands this high (a step below it when above 0)
  float yaw;               ///< the viewer's heading, degrees
  engine::Vector3 target;  ///< a monster to be seen
  std::optional<engine::Vector3> propAt;
  std::optional<engine::Vector3> wallAt, wallSize;
  bool viewerLags;         ///< the viewer moves after the world's last sync
  Expect expect;
};

void PrintTo(const SightCase& c, std::ostream* os) { *os << c.name; }

class CasterScenes : public WeaponsWorld, public ::testing::WithParamInterface<SightCase> {
 protected:
  void TearDown() override {
    FieldOfView::SetShapeRays(true);
    WeaponsWorld::TearDown();
  }
};

// A 90° cone of 10 rays and length 4: ray 0 points 45° left of ahead, ray 9 45° right.
TEST_P(CasterScenes, ListWhatThePhysicsWorldsRaysList) {
  const SightCase& sc = GetParam();
  MakeWorld();
  Wall({0, -0.5f, 0}, {30, 1, 30});  // the floor
  if (sc.viewerHeight > 0) Wall({0, sc.viewerHeight / 2, 0}, {1.5f, sc.viewerHeight, 1.5f});
  Character* viewer = MakeArmed("Viewer", {0, sc.viewerHeight, 0}, Role::Sword);
  viewer->transform()->set_rotation(engine::Quaternion::Euler(0, sc.yaw, 0));
  Character* target = MakeArmed("Target", sc.target, Role::Monster);
  engine::GameObject* prop = sc.propAt ? Prop(*sc.propAt) : nullptr;
  if (sc.wallAt) Wall(*sc.wallAt, *sc.wallSize);
  rt->Step(0.01f);
  auto* weapon = static_cast<ConeFOVWeapon*>(viewer->GetWeapon());
  FieldOfView& fov = weapon->GetFieldOfView();
  fov.SetParameter(ConeFOVData(90, 4, 10));
  if (sc.viewerLags) {
    // Synced this frame already: the world's capsule stays where the viewer was.
    engine::Physics::SyncTransforms();
    viewer->transform()->set_position({0.09f, sc.viewerHeight, 0.02f});
  }
  SweepRecord world = SweepWith(fov, false);
  SweepRecord shapes = SweepWith(fov, true);
  EXPECT_EQ(shapes.characters, world.characters) << sc.name;
  EXPECT_EQ(shapes.props, world.props) << sc.name;
  ASSERT_EQ(shapes.distances.size(), world.distances.size()) << sc.name;
  for (size_t k = 0; k < world.distances.size(); ++k)
    EXPECT_NEAR(shapes.distances[k], world.distances[k], 0.15f) << sc.name << ", ray " << k;
  switch (sc.expect) {
    case Expect::Anything: break;
    case Expect::Target:
      EXPECT_EQ(shapes.characters, std::vector<Character*>{target}) << sc.name;
      break;
    case Expect::Prop:
      EXPECT_TRUE(shapes.characters.empty()) << sc.name;
      EXPECT_EQ(shapes.props, std::vector<engine::GameObject*>{prop}) << sc.name;
      break;
    case Expect::Nothing:
      EXPECT_TRUE(shapes.characters.empty() && shapes.props.empty()) << sc.name;
      break;
  }
}

// Ray 4 points 5° left of ahead: (sin 5°, cos 5°) = (0.0872, 0.9962) in x, z.
constexpr float RX = 0.0872f, RZ = 0.9962f;

INSTANTIATE_TEST_SUITE_P(
    Scenes, CasterScenes,
    ::testing::Values(
        SightCase{"in the open", 0, 0, {RX * -2.5f, 0, RZ * 2.5f}, {}, {}, {}, false, Expect::Target},
        SightCase{"behind a prop", 0, 0, {0, 0, 3}, {{0, 1, 1.5f}}, {}, {}, false, Expect::Prop},
        SightCase{"behind a wall", 0, 0, {0, 0, 3}, {}, {{0, 1.5f, 1.5f}}, {{6, 3, 0.2f}}, false, Expect::Nothing},
        // The wall's corner sits on ray 4's line, 2 ahead; the target right behind it.
        SightCase{"ray grazing a wall corner", 0, 0, {RX * -3, 0, RZ * 3}, {}, {{RX * -2 + 0.5f, 1.5f, RZ * 2 + 0.1f}},
                  {{1, 3, 0.2f}}, false, Expect::Anything},
        SightCase{"at the cone's edge", 0, 30, {-2.5f * std::sin(75.0f * 3.14159265f / 180), 0,
                                               2.5f * std::cos(75.0f * 3.14159265f / 180)}, {}, {}, {}, false,
                  Expect::Anything},
        SightCase{"at the range limit", 0, 0, {0, 0, 4.45f}, {}, {}, {}, false, Expect::Anything},
        SightCase{"past the range limit", 0, 0, {0, 0, 6}, {}, {}, {}, false, Expect::Nothing},
        SightCase{"on a step over a low crate", 0.5f, 0, {0, 0, 3}, {}, {{0, 0.2f, 1.8f}}, {{1, 0.4f, 0.4f}}, false,
                  Expect::Anything},
        SightCase{"own body lagging behind", 0, 0, {0, 0, 2.5f}, {}, {}, {}, true, Expect::Anything}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// Where two colliders are met at almost one distance the caster must name the one the
// physics world names: Bullet's own answers for two walls at a seam, and a capsule and a wall
// (each met by geometry, a little off Bullet's distance) 3 cm apart, which only Bullet's own
// answers can order.
TEST_F(WeaponsWorld, CollidersMetAtAlmostOneDistanceAreNamedAsThePhysicsWorldNamesThem) {
  MakeWorld();
  Wall({-0.5f, 1.5f, 2}, {1, 3, 0.2f});
  Wall({0.5f, 1.5f, 2}, {1, 3, 0.2f});
  // A post whose front stands 3 cm before the wall behind it.
  Wall({4, 1.5f, 2}, {2, 3, 0.2f});
  auto* post = engine::GameObject::Create("Post");
  post->transform()->set_position({4, 1, 2.37f});
  post->AddComponent<engine::CapsuleCollider>();
  rt->Step(0.01f);
  engine::Physics::SyncTransforms();
  struct Ray {
    engine::Vector3 from, dir;
    bool geometryTies;
  };
  for (Ray ray : {Ray{{0, 1, 0}, {0, 0, 1}, false}, Ray{{0, 1, 0}, {1e-6f, 0, 1}, false},
                  Ray{{0, 1, 0}, {0.3f, 0, 1}, false}, Ray{{4, 1, 0}, {0, 0, 1}, true}}) {
    SightCaster caster;
    ASSERT_TRUE(caster.Gather(ray.from, 4, ~0));
    engine::Collider* who = nullptr;
    float distance = 0;
    engine::RaycastHit hit, expected;
    ASSERT_TRUE(engine::Physics::Raycast(ray.from, ray.dir, expected, 4, ~0, engine::QueryTriggerInteraction::Ignore));
    int tries = 0;
    ASSERT_EQ(caster.Solve(ray.dir, 4, who, distance, &tries), SightCaster::Answer::Hit);
    EXPECT_EQ(who, expected.collider);
    if (ray.geometryTies) {
      EXPECT_EQ(tries, 2) << "both the post and the wall should have been asked of Bullet";
    }
    ASSERT_TRUE(caster.Raycast(ray.dir, 4, hit));
    EXPECT_EQ(hit.collider, expected.collider) << ray.from.x << " " << ray.dir.x;
    EXPECT_NEAR(hit.distance, expected.distance, 0.05f) << ray.from.x << " " << ray.dir.x;
  }
}

}  // namespace
}  // namespace game::testing
