// Ray casts, sphere casts and overlaps: masks, triggers, buffers, allocation.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "physics_test_util.h"

using namespace engine;
using namespace physics_test;

namespace {

// Most distances expected in these tests come from this row: the trigger's surface starts at z = 3
// - 0.5 = 2.5, the zombie's front face is at 6 - 0.5 = 5.5 and the wall's at 10 - 0.5 = 9.5.
// Moving or resizing an object here changes those numbers throughout.
class QueryTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, so the runtime exists before the three objects
  // below are created.
  Runtime rt;
  // Along +z from the origin: a trigger at z=3, a box on layer Zombie at z=6, a wall at z=10.
  GameObject* trigger = Sphere("Trigger", {0, 0, 3}, 0.5f, true);
  GameObject* zombie = Box("Zombie", {0, 0, 6}, {1, 1, 1}, LayerMask::NameToLayer("Zombie"));
  GameObject* wall = Box("Wall", {0, 0, 10}, {4, 4, 1});
};

TEST_F(QueryTest, RaycastTriggerInteractionAndMasks) {
  struct Case {
    const char* what;
    int mask;
    QueryTriggerInteraction q;
    const char* expect;  // nullptr = no hit
    float distance;
  } cases[] = {
      {"ignore skips the trigger", Physics::AllLayers, QueryTriggerInteraction::Ignore, "Zombie", 5.5f},
      {"collide hits the trigger", Physics::AllLayers, QueryTriggerInteraction::Collide, "Trigger", 2.5f},
      {"global default ignores triggers", Physics::AllLayers, QueryTriggerInteraction::UseGlobal, "Zombie", 5.5f},
      {"zombie layer not in mask", 1 << 0, QueryTriggerInteraction::Ignore, "Wall", 9.5f},
      {"only zombies", LayerMask::GetMask({"Zombie"}), QueryTriggerInteraction::Collide, "Zombie", 5.5f},
      {"empty mask", 0, QueryTriggerInteraction::Collide, nullptr, 0},
  };
  // The hit is declared inside the loop, so a result left by one case cannot satisfy the next. In
  // the no-hit case its collider must still be null after the call.
  for (const auto& c : cases) {
    RaycastHit hit;
    bool got = Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f, c.mask, c.q);
    if (!c.expect) {
      EXPECT_FALSE(got) << c.what;
      EXPECT_EQ(hit.collider, nullptr) << c.what;
      continue;
    }
    // A fatal check, because the lines after it dereference the hit object.
    ASSERT_TRUE(got) << c.what;
    EXPECT_EQ(hit.gameObject()->name, c.expect) << c.what;
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.what;
    // The ray starts at the origin along +z, so the point's z and the distance are the same
    // number. The normal points back towards the ray's start.
    EXPECT_NEAR(hit.point.z, c.distance, 1e-3f) << c.what;
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f) << c.what;
  }
}

TEST_F(QueryTest, MaskIsOneWayWhateverTheLayerMatrix) {
  // Bullet's own filter is two-way; ours must not be: the matrix only governs contacts.
  int zombieLayer = LayerMask::NameToLayer("Zombie");
  // The pair is set as (0, zombie) and read back below as (zombie, 0), so the matrix must be
  // symmetric. The ray between them names the zombie layer alone in its mask and must still hit.
  Physics::IgnoreLayerCollision(0, zombieLayer, true);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f, 1 << zombieLayer));
  EXPECT_EQ(hit.gameObject(), zombie);
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(zombieLayer, 0));
}

TEST_F(QueryTest, MaxDistanceAndDegenerateRays) {
  // The zombie's face is 5.5 away, so a length of 5 falls short and 6 reaches it. Triggers are
  // ignored here, otherwise the one at 2.5 would answer both rays.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 5.0f, Physics::AllLayers, QueryTriggerInteraction::Ignore));
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 6.0f, Physics::AllLayers, QueryTriggerInteraction::Ignore));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, 100.0f));  // no direction
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, -1.0f));
  // An unnormalised direction still measures distance in metres.
  RaycastHit hit;
  // The direction is 7 long. If it were used unscaled, the distance would come out as 5.5 / 7
  // instead of 5.5.
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 7}, hit, 100.0f, Physics::AllLayers, QueryTriggerInteraction::Ignore));
  EXPECT_NEAR(hit.distance, 5.5f, 1e-3f);
  // A ray that starts inside a collider does not report it.
  ASSERT_TRUE(Physics::Raycast({0, 0, 6}, {0, 0, 1}, hit, 100.0f));
  // The ray starts at the zombie's centre, z = 6, so the first face it may report is the wall's:
  // 9.5 - 6 = 3.5.
  EXPECT_EQ(hit.gameObject(), wall);
  EXPECT_NEAR(hit.distance, 3.5f, 1e-3f);
  // Ignore Raycast is not in the default mask.
  zombie->layer = 2;
  // Distance and mask are left out so that the defaults apply. No step or explicit sync comes
  // after the layer change, so the ray must already see the zombie on layer 2 and pass on to the
  // wall.
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.gameObject(), wall);
}

// The order checked is nearest first, at 2.5, 5.5 and 9.5. Ignoring triggers drops the first entry
// and leaves two.
TEST_F(QueryTest, RaycastAllIsSortedAndFiltered) {
  auto hits = Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 100.0f, Physics::AllLayers, QueryTriggerInteraction::Collide);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].gameObject(), trigger);
  EXPECT_EQ(hits[1].gameObject(), zombie);
  EXPECT_EQ(hits[2].gameObject(), wall);
  hits = Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 100.0f, Physics::AllLayers, QueryTriggerInteraction::Ignore);
  EXPECT_EQ(hits.size(), 2u);
}

// Covers both ways a moved collider without a body reaches the world: an explicit SyncTransforms,
// then a plain frame step. The zombie is switched off so that the wall is the first thing on the
// ray, at 20 - 0.5 = 19.5 and later 12 - 0.5 = 11.5.
TEST_F(QueryTest, MovedStaticColliderIsSeenNextFrameAndAfterSync) {
  wall->transform()->set_position({0, 0, 20});
  zombie->SetActive(false);
  Physics::SyncTransforms();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f));
  EXPECT_EQ(hit.gameObject(), wall);
  EXPECT_NEAR(hit.distance, 19.5f, 1e-3f);
  wall->transform()->set_position({0, 0, 12});
  rt.Step(1.0f / 60.0f);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f));
  EXPECT_NEAR(hit.distance, 11.5f, 1e-3f);
}

TEST_F(QueryTest, ScaleAndCenterShapeTheCollider) {
  // A depth of 1 scaled by 4 gives a half depth of 2, so the front face moves from 9.5 to 10 - 2 =
  // 8.
  wall->transform()->set_localScale({1, 1, 4});  // 4 m thick now: front face at z = 8
  Physics::SyncTransforms();
  RaycastHit hit;
  zombie->SetActive(false);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f));
  EXPECT_NEAR(hit.distance, 8.0f, 1e-3f);
  Bounds b = wall->GetComponent<BoxCollider>()->bounds();
  EXPECT_NEAR(b.size().z, 4.0f, 1e-3f);
  EXPECT_NEAR(b.min().z, 8.0f, 1e-3f);
  // The centre offset is scaled too: 0.25 * 4 = 1 moves the front face from 8 to 9. No sync is
  // requested before the next ray, so the setter's change has to be visible to it at once.
  wall->GetComponent<BoxCollider>()->set_center({0, 0, 0.25f});  // local, so 1 m in world
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f));
  EXPECT_NEAR(hit.distance, 9.0f, 1e-3f);
}

// Switching the collider off and on again must each show in the very next ray, with no step
// between. The object itself stays active throughout.
TEST_F(QueryTest, DisabledColliderIsNotHit) {
  zombie->GetComponent<BoxCollider>()->set_enabled(false);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f));
  EXPECT_EQ(hit.gameObject(), wall);
  zombie->GetComponent<BoxCollider>()->set_enabled(true);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f));
  EXPECT_EQ(hit.gameObject(), zombie);
}

TEST_F(QueryTest, OverlapSphereMasksAndTriggers) {
  // The count is the number of colliders expected, and each row is put to all three overlap calls
  // below, which must agree.
  struct Case {
    const char* what;
    Vector3 at;
    float r;
    int mask;
    QueryTriggerInteraction q;
    int count;
  } cases[] = {
      {"trigger ignored", {0, 0, 3}, 1.0f, Physics::AllLayers, QueryTriggerInteraction::Ignore, 0},
      {"trigger collide", {0, 0, 3}, 1.0f, Physics::AllLayers, QueryTriggerInteraction::Collide, 1},
      {"touching a box face", {0, 0, 4.6f}, 1.0f, Physics::AllLayers, QueryTriggerInteraction::Ignore, 1},
      {"box corner just missed", {1.2f, 1.2f, 6}, 0.9f, Physics::AllLayers, QueryTriggerInteraction::Ignore, 0},
      {"both", {0, 0, 4.5f}, 1.6f, Physics::AllLayers, QueryTriggerInteraction::Collide, 2},
      {"layer outside mask", {0, 0, 4.6f}, 1.0f, 1 << 0, QueryTriggerInteraction::Collide, 0},
  };
  // In the face case the sphere reaches z = 4.6 + 1 = 5.6, just past the face at 5.5. In the
  // corner case the nearest edge is 0.7 away in both x and y, about 0.99 in all, which is more
  // than the radius of 0.9 although the bounding boxes overlap; a test on bounds alone would
  // wrongly count it. In the case that finds both, the sphere spans z = 2.9 to 6.1 and meets the
  // trigger and the zombie.
  for (const auto& c : cases) {
    Collider* buf[8] = {};
    EXPECT_EQ(Physics::OverlapSphereNonAlloc(c.at, c.r, buf, 8, c.mask, c.q), c.count) << c.what;
    EXPECT_EQ(static_cast<int>(Physics::OverlapSphere(c.at, c.r, c.mask, c.q).size()), c.count) << c.what;
    EXPECT_EQ(Physics::CheckSphere(c.at, c.r, c.mask, c.q), c.count > 0) << c.what;
  }
}

TEST_F(QueryTest, OverlapBufferSmallerThanHits) {
  // Centres run from x = 20.0 to 20.9, so a sphere of radius 1 at 20.5 touches all ten. That makes
  // the buffer size the sole limit on the counts below.
  for (int i = 0; i < 10; ++i) Sphere("Pickup", {20.0f + 0.1f * static_cast<float>(i), 0, 0}, 0.2f);
  Collider* buf[4] = {};
  // A marker address that is compared but never dereferenced. Filling the array with it shows
  // whether a slot was written.
  Collider* guard = reinterpret_cast<Collider*>(0x1);
  Collider* big[12];
  for (auto& p : big) p = guard;
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({20.5f, 0, 0}, 1.0f, buf, 4), 4);
  for (Collider* c : buf) EXPECT_EQ(c->gameObject()->name, "Pickup");
  // The array has 12 slots but the call is told 10, so slot 10 must keep its marker even though
  // ten hits fill the stated size exactly.
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({20.5f, 0, 0}, 1.0f, big, 10), 10);
  EXPECT_EQ(big[10], guard);  // nothing written past the given size
  // A size of zero and a null buffer both give 0 instead of a count of what would have been found.
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({20.5f, 0, 0}, 1.0f, buf, 0), 0);
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({20.5f, 0, 0}, 1.0f, nullptr, 4), 0);
  EXPECT_EQ(Physics::OverlapSphere({20.5f, 0, 0}, 1.0f).size(), 10u);
}

TEST_F(QueryTest, OverlapAndRaycastAllocateNothing) {
  Floor();
  // Five rows of ten crates, 1.5 apart, so neighbours have 0.5 of clear space. The integer
  // division i / 10 picks the row: i = 23 gives x = 3 * 1.5 - 7 = -2.5 and z = 15 + 2 * 1.5 = 18.
  for (int i = 0; i < 50; ++i) DynamicBox("Crate", {static_cast<float>(i % 10) * 1.5f - 7, 0.5f, 15.0f + (i / 10) * 1.5f});
  auto* mesh = GameObject::Create("Ramp")->AddComponent<MeshCollider>();
  // A quad of two triangles rising from y = 0 at z = -2 to y = 1 at z = 2, so the query loop also
  // runs against a triangle mesh and not just boxes.
  mesh->SetMesh({{-2, 0, -2}, {2, 0, -2}, {2, 1, 2}, {-2, 1, 2}}, {0, 1, 2, 0, 2, 3});
  rt.Step(1.0f / 60.0f);
  Collider* buf[64];
  RaycastHit hit;
  int found = 0;
  // Warm up once (first calls may size internal stacks).
  found += Physics::OverlapSphereNonAlloc({0, 0.5f, 16}, 4.0f, buf, 64);
  found += Physics::OverlapSphereNonAlloc({0, 0.5f, 0}, 1.0f, buf, 64);
  found += Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, 10.0f) ? 1 : 0;
  // Reset before the flag goes up, so the setup and the warm-up do not count. The flag comes down
  // again before the checks, whose own allocations must stay out of the total.
  g_allocs = 0;
  g_counting = true;
  for (int i = 0; i < 100; ++i) {
    found += Physics::OverlapSphereNonAlloc({static_cast<float>(i % 7) - 3, 0.5f, 16}, 3.0f, buf, 64);
    found += Physics::OverlapSphereNonAlloc({0, 0.5f, 0}, 1.0f, buf, 64);  // the ramp mesh
    found += Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, 10.0f) ? 1 : 0;
  }
  g_counting = false;
  EXPECT_EQ(g_allocs.load(), 0);
  // Warm-up and loop make 303 calls together, so passing 300 shows that the queries really met
  // colliders. A loop that found nothing would allocate nothing and prove little.
  EXPECT_GT(found, 300);
}

TEST_F(QueryTest, MeshColliderRaysAndBadInput) {
  auto* go = GameObject::Create("Ground");
  go->transform()->set_position({0, -5, 0});
  auto* mesh = go->AddComponent<MeshCollider>();
  // The square lies at local y = 0, so in the world it is at -5 and a ray down from y = 0 travels
  // 5. The normal's sign is not fixed by this test, just that it is vertical.
  mesh->SetMesh({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, {0, 1, 2, 0, 2, 3});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({1, 0, 1}, {0, -1, 0}, hit, 20.0f));
  EXPECT_EQ(hit.collider, mesh);
  EXPECT_NEAR(hit.distance, 5.0f, 1e-3f);
  EXPECT_GE(hit.triangleIndex, 0);
  EXPECT_NEAR(std::fabs(hit.normal.y), 1.0f, 1e-3f);
  LogCapture log;
  // Three indices over a single vertex, so 1 and 2 are out of range. The input is rejected with
  // one logged error, and the collider is left with no triangles instead of keeping the old ones,
  // which is why the same ray then misses.
  mesh->SetMesh({{0, 0, 0}}, {0, 1, 2});
  EXPECT_EQ(log.Count(LogSeverity::Error), 1);
  EXPECT_EQ(mesh->triangleCount(), 0);
  EXPECT_FALSE(Physics::Raycast({1, 0, 1}, {0, -1, 0}, hit, 20.0f));
}

TEST_F(QueryTest, ReplacingTheMeshOfACollidingMeshMovesItsCollision) {
  // The world holds shapes over the old mesh when a new one comes (a static collider, and a
  // part of a body's compound): they must be rebuilt over the new mesh, never left on freed data.
  auto* go = GameObject::Create("Ground");
  go->transform()->set_position({30, -5, 0});
  auto* mesh = go->AddComponent<MeshCollider>();
  auto square = [](float y) { return std::vector<Vector3>{{-5, y, -5}, {5, y, -5}, {5, y, 5}, {-5, y, 5}}; };
  mesh->SetMesh(square(0), {0, 1, 2, 0, 2, 3});
  auto* bodyGo = GameObject::Create("Raft");
  bodyGo->transform()->set_position({60, -5, 0});
  auto* part = bodyGo->AddComponent<MeshCollider>();
  part->SetMesh(square(0), {0, 1, 2, 0, 2, 3});
  // Kinematic, so gravity does not pull the raft away from y = -5 during the steps.
  bodyGo->AddComponent<Rigidbody>()->set_isKinematic(true);
  rt.Step(1.0f / 60.0f);
  RaycastHit hit;
  for (float x : {30.0f, 60.0f}) {
    ASSERT_TRUE(Physics::Raycast({x + 1, 0, 1}, {0, -1, 0}, hit, 20.0f)) << x;
    EXPECT_NEAR(hit.distance, 5.0f, 1e-3f) << x;
  }
  // Three replacements in a row, so a mesh that itself came from a replacement is replaced too.
  // The surface rises to -4, -3 and -2, and the ray shortens to 4, 3 and 2; a shape still built
  // over the previous mesh would read 1 too long.
  for (int round = 1; round <= 3; ++round) {
    float y = static_cast<float>(round);  // each time a little higher
    mesh->SetMesh(square(y), {0, 1, 2, 0, 2, 3});
    part->SetMesh(square(y), {0, 1, 2, 0, 2, 3});
    rt.Step(1.0f / 60.0f);
    for (float x : {30.0f, 60.0f}) {
      ASSERT_TRUE(Physics::Raycast({x + 1, 0, 1}, {0, -1, 0}, hit, 20.0f)) << x << " round " << round;
      EXPECT_NEAR(hit.distance, 5.0f - y, 1e-3f) << x << " round " << round;
      // The sphere is centred on the diagonal shared by both triangles, so it touches the two of
      // them, yet the collider must be reported once.
      EXPECT_EQ(Physics::OverlapSphere({x, -5 + y, 0}, 0.5f).size(), 1u) << x << " round " << round;
    }
  }
}

TEST_F(QueryTest, SphereCastAndClosestPoint) {
  RaycastHit hit;
  ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hit, 100.0f, Physics::AllLayers,
                                  QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.gameObject(), zombie);
  // The distance is how far the sphere's centre travels, not where it touches: 5.5 - 0.5 = 5.
  EXPECT_NEAR(hit.distance, 5.0f, 1e-2f);
  // A sphere cast starting inside a collider does not report it.
  ASSERT_TRUE(Physics::SphereCast({0, 0, 6}, 0.2f, {0, 0, 1}, hit, 100.0f));
  EXPECT_EQ(hit.gameObject(), wall);
  auto* box = zombie->GetComponent<BoxCollider>();
  // From outside, the point is clamped to the box's face at x = 0.5. A point already inside comes
  // back unchanged.
  Vector3 p = box->ClosestPoint({3, 0, 6});
  EXPECT_NEAR(p.x, 0.5f, 1e-4f);
  EXPECT_NEAR(p.z, 6.0f, 1e-4f);
  Vector3 inside = box->ClosestPoint({0.1f, 0.1f, 6});
  EXPECT_NEAR(inside.x, 0.1f, 1e-5f);
  Bounds b = box->bounds();
  EXPECT_TRUE(b.Contains({0.4f, 0.4f, 6.4f}));
  EXPECT_FALSE(b.Contains({0.6f, 0, 6}));
  // The first box reaches past the zombie's side at x = 0.5 and the second stays clear of it.
  EXPECT_TRUE(b.Intersects(Bounds({1, 0, 6}, {1.2f, 1, 1})));
  EXPECT_FALSE(b.Intersects(Bounds({2, 0, 6}, {1, 1, 1})));
}

TEST(LayerMaskTest, NamesAndMasks) {
  EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
  EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
  EXPECT_EQ(LayerMask::NameToLayer("Player"), 9);
  EXPECT_EQ(LayerMask::NameToLayer("Obstacle"), 15);
  // An unknown name gives -1, which must not be used as a shift count. GetMask leaves such names
  // out, so "Player" with "Nope" gives just bit 9.
  EXPECT_EQ(LayerMask::NameToLayer("NoSuchLayer"), -1);
  EXPECT_EQ(LayerMask::LayerToName(12), "FOV");
  EXPECT_EQ(LayerMask::LayerToName(40), "");
  EXPECT_EQ(LayerMask::GetMask({"Player", "FOV"}), (1 << 9) | (1 << 12));
  EXPECT_EQ(LayerMask::GetMask({"Player", "Nope"}), 1 << 9);
  LayerMask::SetLayerName(20, "Doors");
  EXPECT_EQ(LayerMask::NameToLayer("Doors"), 20);
  LayerMask::SetLayerName(20, "");
  LogCapture log;
  // Layers are bits of a 32-bit mask, so 31 is the highest and 32 is refused with one error.
  LayerMask::SetLayerName(32, "Bad");
  EXPECT_EQ(log.Count(LogSeverity::Error), 1);
}

// The world follows a collider (and a kinematic body) whichever transform above it moves,
// also when nothing else in the world moved since the last sync.
TEST_F(QueryTest, MovesAnywhereUpTheHierarchyReachTheWorld) {
  // Leaf and Body both hang from Mid, which hangs from Top. Body sits 4 further along Mid's z
  // axis, so turning or scaling Top moves its centre even when Mid's own position stays put.
  auto* top = GameObject::Create("Top");
  auto* mid = GameObject::Create("Mid", top->transform());
  auto* leaf = Box("Leaf", {}, {1, 1, 1});
  leaf->transform()->SetParent(mid->transform(), false);
  auto* bodyGo = Box("Body", {}, {1, 1, 1});
  bodyGo->transform()->SetParent(mid->transform(), false);
  bodyGo->transform()->set_localPosition({0, 0, 4});
  auto* body = bodyGo->AddComponent<Rigidbody>();
  body->set_isKinematic(true);
  auto* other = GameObject::Create("Other");
  other->transform()->set_position({-7, 0, 0});
  Collider* leafCollider = leaf->GetComponent<Collider>();
  Collider* bodyCollider = bodyGo->GetComponent<Collider>();
  // The cases run in order on the same objects and their effects add up, so reordering them
  // changes what each one tests. By the last case the leaf hangs under Other: moving Top must then
  // carry the body along and leave the leaf where it is.
  struct Case {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"top moved", [&] { top->transform()->set_position({3, 0, 20}); }},
      {"top turned", [&] { top->transform()->set_rotation(Quaternion::Euler(0, 90, 0)); }},
      {"top scaled", [&] { top->transform()->set_localScale({2, 2, 2}); }},
      {"mid moved locally", [&] { mid->transform()->set_localPosition({0, 5, 0}); }},
      {"leaf moved locally", [&] { leaf->transform()->set_localPosition({1, 0, 0}); }},
      {"leaf re-parented", [&] { leaf->transform()->SetParent(other->transform(), false); }},
      {"leaf's new parent moved", [&] { other->transform()->set_position({-9, 1, 30}); }},
      {"top moved again", [&] { top->transform()->set_position({0, 0, 0}); }},
  };
  // Reads the bounds held by the physics world, to compare with those the collider derives from
  // its transform. The check inside is non-fatal because gtest's fatal form needs a function
  // returning void.
  auto centre = [](const Collider* c) {
    Bounds b;
    EXPECT_TRUE(PhysicsWorld::QueryBounds(c, b));
    return b.center;
  };
  for (const Case& c : cases) {
    rt.Step(1.0f / 60.0f);  // a step with nothing moved: the world is in sync
    c.change();
    rt.Step(1.0f / 60.0f);
    for (const Collider* col : {leafCollider, bodyCollider}) {
      Vector3 want = col->bounds().center, got = centre(col);
      EXPECT_LT(Vector3::Distance(want, got), 1e-3f) << c.what << ": " << col->name() << " at " << got.ToString()
                                                      << ", its transform at " << want.ToString();
    }
    RaycastHit hit;
    Vector3 at = leafCollider->bounds().center;
    // Starts 10 above the leaf and looks down, so the world must also find the collider by query
    // at its new place, not merely store the right bounds.
    EXPECT_TRUE(Physics::Raycast(at + Vector3(0, 10, 0), Vector3::down(), hit, 20.0f) && hit.collider == leafCollider)
        << c.what;
  }
}

// A mask of a thinly populated layer is answered from that layer's list: it finds what the
// full descent finds (asked with a busy layer added to the mask, then narrowed), in a crowd of
// other colliders, compound bodies and triggers, and follows colliders that change layer.
TEST_F(QueryTest, SparseLayerOverlapFindsWhatTheTreeFinds) {
  const int pickups = LayerMask::NameToLayer("Collectibles");
  const int busy = 0;
  // A fixed seed makes a failing layout or query come back on the next run.
  Random::InitState(3);
  std::vector<GameObject*> all;
  for (int i = 0; i < 300; ++i) {
    Vector3 at{Random::Range(-15.0f, 15.0f), Random::Range(0.0f, 2.0f), Random::Range(-15.0f, 15.0f)};
    bool rare = i % 10 == 0;
    int layer = rare ? pickups : busy;
    // One in ten objects is on the rare layer, 30 in all. Of the spheres, those with i divisible
    // by 4 are triggers: i = 20 is a rare trigger, while i = 70 is a rare solid sphere that also
    // gets a second part and a body below.
    GameObject* go = i % 3 == 0 ? Box("Box", at, {0.6f, 0.6f, 0.6f}, layer) : Sphere("Ball", at, 0.3f, i % 4 == 0, layer);
    if (i % 7 == 0) {
      // A body of two parts: its children are what the query reports.
      go->AddComponent<SphereCollider>()->set_center({0, 0.5f, 0});
      go->AddComponent<Rigidbody>()->set_isKinematic(true);
    }
    all.push_back(go);
  }
  rt.Step(1.0f / 60.0f);
  // Draws 60 new spheres at each call, since the random sequence runs on, and asks each with
  // triggers ignored and included.
  auto check = [&](const char* when) {
    for (int q = 0; q < 60; ++q) {
      Vector3 at{Random::Range(-15.0f, 15.0f), 1.0f, Random::Range(-15.0f, 15.0f)};
      float r = Random::Range(0.5f, 4.0f);
      for (auto trig : {QueryTriggerInteraction::Ignore, QueryTriggerInteraction::Collide}) {
        Collider* fast[128];
        Collider* wide[512];
        int n = Physics::OverlapSphereNonAlloc(at, r, fast, 128, 1 << pickups, trig);
        // The 300 objects have 43 extra parts, and the fixture adds a few colliders more, so
        // neither buffer can fill up. A cut-off answer would otherwise look like a difference
        // between the two searches.
        int m = Physics::OverlapSphereNonAlloc(at, r, wide, 512, (1 << pickups) | (1 << busy), trig);
        std::vector<Collider*> a(fast, fast + n), b;
        for (int i = 0; i < m; ++i)
          if (wide[i]->gameObject()->layer == pickups) b.push_back(wide[i]);
        // The two searches may report in different orders, so both lists are sorted by address and
        // compared as sets.
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b) << when << ": query " << q << " at " << at.ToString() << " r " << r;
        EXPECT_EQ(Physics::CheckSphere(at, r, 1 << pickups, trig), n > 0) << when;
      }
    }
  };
  check("as built");
  // Colliders change layer by a plain field: seen from the next sync on.
  for (size_t i = 0; i < all.size(); i += 5) all[i]->layer = all[i]->layer == pickups ? busy : pickups;
  // The loop above swaps layers on every fifth object: 30 leave the rare layer and 30 others join
  // it. It therefore stays as thin as before but with different members, and a list that kept its
  // old ones would fail.
  rt.Step(1.0f / 60.0f);
  check("after layer changes");
  // Out of and back into the world.
  for (size_t i = 0; i < all.size(); i += 4) all[i]->SetActive(false);
  rt.Step(1.0f / 60.0f);
  check("some switched off");
  // Every eighth object is a subset of those switched off, so some return while others stay out.
  // The colliders that are still inactive must not be found by either search.
  for (size_t i = 0; i < all.size(); i += 8) all[i]->SetActive(true);
  rt.Step(1.0f / 60.0f);
  check("some back");
}

}  // namespace
