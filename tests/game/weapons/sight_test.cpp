// The view cone: ray angles, the range test's branches, whom a viewer lists, and walls.
#include <cmath>
#include <vector>

#include "engine/render/mesh.h"
#include "weapons_world.h"

namespace game::testing {
namespace {

// Places viewers and targets at known points, sweeps a field of view by hand and compares what it
// lists, measures or draws with worked values. Some tests build a FieldOfView of their own around
// a character; others take the one inside the weapon, where the role decides the cone. The lists,
// hit distances and mesh hold the last sweep's result, so after a change to the scene or the cone
// a new sweep has to run before they are read.
TEST_F(WeaponsWorld, NinetyDegreesWithTenRaysSpreadsTenDegreesFromLeftToRight) {
  MakeWorld();
  Character* c = MakeArmed("Sword", {}, Role::Sword);
  FieldOfView fov(c, nullptr);
  fov.SetParameter(ConeFOVData(90, 5, 10));
  EXPECT_FLOAT_EQ(fov.RayAngle(0), 135.0f);  // 45° left of straight ahead
  // Both edges carry a ray, so ten rays leave nine gaps and the step is 90 / 9 = 10 degrees, not
  // 90 / 10.
  for (int k = 1; k < 10; ++k) EXPECT_NEAR(fov.RayAngle(k - 1) - fov.RayAngle(k), 10.0f, 1e-4f) << k;
  EXPECT_NEAR(fov.RayAngle(9), 45.0f, 1e-4f);
}

TEST_F(WeaponsWorld, ConeOfOneRayOrNoneIsRefusedWithAClearMessage) {
  MakeWorld();
  Character* c = Make("Sword", {}, Role::Human);
  FieldOfView fov(c, nullptr);
  for (int rays : {1, 0, -3}) {
    EXPECT_THROW(fov.SetParameter(ConeFOVData(90, 5, rays)), std::invalid_argument) << rays;
  }
  fov.DrawFieldOfView();  // the default cone still sweeps
  // The same bad count now arrives through the role's record. It is met while SetRole arms the
  // character, where it ends as a null weapon and a logged error instead of an exception reaching
  // the caller.
  WeaponGeometry::Set(Role::Sword, std::make_shared<ConeFOVData>(90.0f, 5.0f, 1));
  c->SetRole(Role::Sword);
  EXPECT_EQ(c->GetWeapon(), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Error, "a cone needs at least 2 rays. Role: "));
}

struct RangeCase {
  const char* name;
  engine::Vector3 point;
  float size;
  bool player;
  bool inRange;
};
class RangeTest : public WeaponsWorld, public ::testing::WithParamInterface<RangeCase> {};

// Viewer at the origin facing +z, fov 90, length 5, own size 0.5 (no controller).
TEST_P(RangeTest, DistanceTouchAndCone) {
  const RangeCase& rc = GetParam();
  MakeWorld();
  Character* c = Make("Viewer", {}, Role::Human, rc.player);
  FieldOfView fov(c, nullptr);
  fov.SetParameter(ConeFOVData(90, 5, 10));
  EXPECT_EQ(fov.IsInRange(rc.point, rc.size), rc.inRange) << rc.name;
}

// The target's size extends the reach but the viewer's own 0.5 does not: the limit is 5 + 0.4 =
// 5.4, so 5.3 passes and 5.6 fails, and a player's is 7.4, so 6.8 passes. Touching does count both
// sizes: 0.8 behind is less than 0.5 + 0.4 = 0.9. For the point (2.5, 2.1), just outside the 45
// degree edge, the distance to that edge is 0.4 / 1.414, about 0.28, which a size of 0.5 covers;
// for (3, 1) it is about 1.41, too far for 0.4.
INSTANTIATE_TEST_SUITE_P(
    Branches, RangeTest,
    ::testing::Values(RangeCase{"ahead inside", {0, 0, 4}, 0.4f, false, true},
                      RangeCase{"too far even with its width", {0, 0, 5.6f}, 0.4f, false, false},
                      RangeCase{"just reached by its width", {0, 0, 5.3f}, 0.4f, false, true},
                      RangeCase{"player reaches two farther", {0, 0, 6.8f}, 0.4f, true, true},
                      RangeCase{"touching behind counts", {0, 0, -0.8f}, 0.4f, false, true},
                      RangeCase{"behind and not touching", {0, 0, -2}, 0.4f, false, false},
                      RangeCase{"beside, outside the cone", {3, 0, 1}, 0.4f, false, false},
                      RangeCase{"centre outside, width reaches in", {2.5f, 0, 2.1f}, 0.5f, false, true},
                      RangeCase{"height ignored", {0, 7, 4}, 0.4f, false, true}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

struct TargetCase {
  Role viewer;
  Role target;
  bool listed;
};
class WhoSeesWhom : public WeaponsWorld, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(WhoSeesWhom, OnlyTheOtherSideIsListed) {
  const TargetCase& tc = GetParam();
  MakeWorld();
  Character* viewer = MakeArmed("Viewer", {}, tc.viewer);
  Character* target = MakeArmed("Target", {0, 0, 2.5f}, tc.target);
  rt->Step(0.01f);
  // The checked cast makes a role whose weapon has no cone fail here, before its field of view is
  // used.
  auto* w = dynamic_cast<ConeFOVWeapon*>(viewer->GetWeapon());
  ASSERT_NE(w, nullptr);
  w->GetFieldOfView().DrawFieldOfView();
  bool listed = !w->GetFieldOfView().Characters().empty();
  EXPECT_EQ(listed, tc.listed) << RoleName(tc.viewer) << " sees " << RoleName(tc.target);
  if (listed) {
    EXPECT_EQ(w->GetFieldOfView().Characters()[0], target);
  }
}

// Monsters are one side and all the other roles here the other. The rows cover both directions
// across the sides and pairs within each side. The hunter appears only as a target, because its
// weapon sweeps a corridor and the test needs a cone.
INSTANTIATE_TEST_SUITE_P(Roles, WhoSeesWhom,
                         ::testing::Values(TargetCase{Role::Sword, Role::Monster, true},
                                           TargetCase{Role::Sword, Role::Human, false},
                                           TargetCase{Role::Bat, Role::Monster, true},
                                           TargetCase{Role::Bat, Role::Sword, false},
                                           TargetCase{Role::Monster, Role::Human, true},
                                           TargetCase{Role::Monster, Role::Hunter, true},
                                           TargetCase{Role::Monster, Role::Monster, false}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// A monster seeker with a human hider 2 m ahead, in sight.
class SeekerAndHider : public WeaponsWorld {
 protected:
  void SetUp() override {
    WeaponsWorld::SetUp();
    MakeWorld();
    viewer = MakeArmed("Seeker", {}, Role::Monster);
    target = MakeArmed("Hider", {0, 0, 2}, Role::Human);
    rt->Step(0.01f);
    // Points into the weapon the seeker holds now, so a test that gives the seeker another weapon
    // has to fetch it again.
    fov = &static_cast<ConeFOVWeapon*>(viewer->GetWeapon())->GetFieldOfView();
    fov->DrawFieldOfView();
    // Shows that the hider is listed before a test changes anything, so an empty list later comes
    // from that change and not from the setup.
    ASSERT_EQ(fov->Characters().size(), 1u);
  }
  Character* viewer = nullptr;
  Character* target = nullptr;
  FieldOfView* fov = nullptr;
};

TEST_F(SeekerAndHider, DeadUndyingAndInvisibleTargetsAreSkippedUnlessAttacking) {
  FieldOfView& fov = *this->fov;

  target->GetCollector()->SetResource(CollectibleType::Invisible, 3);
  fov.DrawFieldOfView();
  EXPECT_TRUE(fov.Characters().empty()) << "invisible, seeker idle";
  // Attacking lifts the invisibility for this seeker. The two checks further down, for a target
  // that cannot die and a dead one, run with the seeker idle again.
  viewer->SetIsAttacking(true);
  fov.DrawFieldOfView();
  EXPECT_EQ(fov.Characters().size(), 1u) << "invisible, seeker attacking";
  viewer->SetIsAttacking(false);
  target->GetCollector()->SetResource(CollectibleType::Invisible, 0);

  target->SetCanDie(false);
  fov.DrawFieldOfView();
  EXPECT_TRUE(fov.Characters().empty()) << "cannot die";
  // Put back before the death, so that the next empty list is due to Die and not still to this
  // flag.
  target->SetCanDie(true);
  target->Die(nullptr);
  fov.DrawFieldOfView();
  EXPECT_TRUE(fov.Characters().empty()) << "dead";
}

// Sweeps keep what they found on each root object only while nothing in the hierarchy
// changes: a target whose character is on its way out, or freed and replaced, is seen as it
// now is at the very next sweep.
TEST_F(SeekerAndHider, ATargetRemovedOrReplacedIsSeenAsItIsAtTheNextSweep) {
  FieldOfView& fov = *this->fov;
  engine::Object::Destroy(target);  // the component only: its object and capsule stay
  // No Step runs between the removal and this sweep, so the sweep itself has to notice that the
  // character is going, although the capsule is still there to be hit.
  fov.DrawFieldOfView();
  EXPECT_TRUE(fov.Characters().empty()) << "a character on its way out is no target";
  engine::Object::Destroy(target->gameObject());
  rt->Step(0.01f);
  // The newcomer has the same role and stands on the same spot, so only its address tells it from
  // the old target. The pointer comparison below would catch a find kept from an earlier sweep.
  Character* next = MakeArmed("Hider 2", {0, 0, 2}, Role::Human);
  rt->Step(0.01f);
  fov.DrawFieldOfView();
  ASSERT_EQ(fov.Characters().size(), 1u);
  EXPECT_EQ(fov.Characters()[0], next);
}

TEST_F(WeaponsWorld, WallHidesATargetFromTheRays) {
  MakeWorld();
  Character* viewer = MakeArmed("Sword", {}, Role::Sword);
  MakeArmed("Monster", {0, 0, 3}, Role::Monster);
  // Halfway to the monster and reaching from x = -3 to 3, the wall stops rays up to about 63
  // degrees either side of straight ahead (3 / 1.5), far more than the monster's width needs.
  Wall({0, 1, 1.5f}, {6, 3, 0.2f});
  rt->Step(0.01f);
  auto& fov = static_cast<ConeFOVWeapon*>(viewer->GetWeapon())->GetFieldOfView();
  fov.DrawFieldOfView();
  EXPECT_TRUE(fov.Characters().empty());
  EXPECT_FALSE(viewer->GetWeapon()->HasTargetInRange());
}

TEST_F(WeaponsWorld, TheDrawnConeIsAFanRebuiltEachSweepAndClearedWhenTheOwnerCannotKill) {
  MakeWorld();
  Character* viewer = MakeArmed("Sword", {}, Role::Sword);
  rt->Step(0.01f);
  auto* w = static_cast<ConeFOVWeapon*>(viewer->GetWeapon());
  w->OnUpdate();
  auto mesh = w->GetFieldOfView().ViewMesh();
  const int rays = static_cast<const ConeFOVData*>(WeaponGeometry::For(Role::Sword))->rayCount;
  // One vertex is the fan's tip and each ray adds one at its end; each pair of neighbouring rays
  // makes a triangle of three indices. Ten rays would give 11 vertices and 27 indices.
  EXPECT_EQ(mesh->vertices().size(), static_cast<size_t>(rays + 1));
  EXPECT_EQ(mesh->triangles().size(), static_cast<size_t>((rays - 1) * 3));
  viewer->SetCanKill(false);
  w->OnUpdate();
  // Read through the handle fetched before the change, so the sweep has to empty the same mesh and
  // not swap in another.
  EXPECT_TRUE(mesh->vertices().empty());
}

// The fan's rays point where the frame's world rotation turns each ray's angle, under a turned
// parent and a turned view object, after the parent turns and after the cone changes.
TEST_F(WeaponsWorld, TheDrawnFanFollowsTheFramesRotationAndTheConesLastParameter) {
  MakeWorld();
  auto* holder = engine::GameObject::Create("Holder");
  holder->transform()->set_rotation(engine::Quaternion::Euler(0, 33, 0));
  Character* viewer = Make("Viewer", {1, 0, 2}, Role::Sword);
  viewer->transform()->SetParent(holder->transform(), true);
  viewer->transform()->set_localRotation(engine::Quaternion::Euler(0, -71, 0));
  auto* view = engine::GameObject::Create("View", viewer->transform());
  view->transform()->set_localPosition({0, 0.05f, 0.2f});
  view->transform()->set_localRotation(engine::Quaternion::Euler(0, 12, 0));
  rt->Step(0.01f);
  FieldOfView fov(viewer, view);
  struct Step {
    ConeFOVData cone;
    float holderYaw;
  };
  // The first step keeps the yaw the holder already has, the second turns only the parent, the
  // third changes only the cone and the last changes both. Ray directions kept from an earlier
  // step would therefore show up whichever input they failed to follow.
  for (const Step& step : {Step{ConeFOVData(90, 4, 10), 33}, Step{ConeFOVData(90, 4, 10), 150},
                           Step{ConeFOVData(60, 3, 7), 150}, Step{ConeFOVData(120, 3, 7), -20}}) {
    holder->transform()->set_rotation(engine::Quaternion::Euler(0, step.holderYaw, 0));
    fov.SetParameter(step.cone);
    fov.DrawFieldOfView();
    engine::Transform* frame = view->transform();
    const std::vector<engine::Vector3>& got = fov.ViewMesh()->vertices();
    ASSERT_EQ(got.size(), static_cast<size_t>(step.cone.rayCount + 1));
    for (int k = 0; k < step.cone.rayCount; ++k) {
      float a = fov.RayAngle(k) * engine::Mathf::Deg2Rad;
      // Ray angles count from the frame's +x axis towards +z, so 90 degrees is straight ahead. The
      // expected end is worked out in world space and then taken back into the view object's
      // space, where the mesh keeps its vertices.
      engine::Vector3 world = frame->position() + frame->TransformDirection({std::cos(a), 0.0f, std::sin(a)}) *
                                                      fov.HitDistances()[static_cast<size_t>(k)];
      engine::Vector3 want = frame->InverseTransformPoint(world);
      // Vertex 0 is the tip, so ray k ends at vertex k + 1.
      const engine::Vector3& v = got[static_cast<size_t>(k) + 1];
      // Compared exactly, without a tolerance: a change to the fan's arithmetic that only alters
      // the rounding fails here too.
      EXPECT_TRUE(v.x == want.x && v.y == want.y && v.z == want.z)
          << "ray " << k << " of " << step.cone.rayCount << ", parent at " << step.holderYaw << ": (" << v.x << ", "
          << v.y << ", " << v.z << ") for (" << want.x << ", " << want.y << ", " << want.z << ")";
      EXPECT_FLOAT_EQ(fov.HitDistances()[static_cast<size_t>(k)], step.cone.viewDistance) << "nothing in the way";
    }
  }
}

}  // namespace
}  // namespace game::testing
