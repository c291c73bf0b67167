// CharacterController: sliding, walls at speed, falling, stepping, hits.
#include <gtest/gtest.h>

#include <vector>

#include "physics_test_util.h"

using namespace engine;
using namespace physics_test;

namespace {

constexpr float DT = 1.0f / 60.0f;  // frames; physics steps every 0.02 s

class HitRecorder : public Behaviour {
 public:
  std::vector<std::string> names;
  std::vector<Vector3> normals;
  void OnControllerColliderHit(const ControllerColliderHit& hit) override {
    names.push_back(hit.gameObject->name);
    normals.push_back(hit.normal);
  }
};

class ControllerTest : public ::testing::Test {
 protected:
  Runtime rt;
  GameObject* floor = Floor();
  GameObject* player = nullptr;
  CharacterController* cc = nullptr;

  void SetUp() override {
    player = GameObject::Create("Player");
    player->layer = LayerMask::NameToLayer("Player");
    player->transform()->set_position({0, 1.0f, 0});  // capsule of height 2 standing on y = 0
    cc = player->AddComponent<CharacterController>();
    cc->set_radius(0.5f);
    cc->set_height(2.0f);
  }
  /// Runs frames, each calling Move(velocity * dt) with a little gravity.
  void Walk(Vector3 velocity, float seconds) {
    for (float t = 0; t < seconds; t += DT) {
      rt.Step(DT);
      cc->Move(velocity * DT + Vector3(0, -0.1f, 0));
    }
  }
};

TEST_F(ControllerTest, StaysOnFlatGroundAndIsGrounded) {
  Walk({3, 0, 0}, 1.0f);
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_NEAR(player->transform()->position().y, 1.0f, 0.03f);
  EXPECT_NEAR(player->transform()->position().x, 3.0f, 0.1f);
  EXPECT_TRUE(cc->collisionFlags() & CollidedBelow);
  EXPECT_NEAR(cc->velocity().x, 3.0f, 0.2f);
}

TEST_F(ControllerTest, StoppedByAWallAtAnySpeed) {
  Box("Wall", {0, 1, 3}, {10, 4, 0.2f});  // face at z = 2.9
  for (float speed : {2.0f, 10.0f, 30.0f}) {
    player->transform()->set_position({0, 1, 0});
    Walk({0, 0, speed}, 3.0f / speed + 0.5f);
    float z = player->transform()->position().z;
    EXPECT_LT(z, 2.9f - 0.5f + 1e-3f) << "speed " << speed;
    EXPECT_GT(z, 2.9f - 0.5f - 0.05f) << "speed " << speed;
    EXPECT_TRUE(cc->collisionFlags() & CollidedSides) << "speed " << speed;
  }
}

TEST_F(ControllerTest, ThinWallIsNotPassedAt30) {
  Box("Thin", {0, 1, 2}, {10, 4, 0.05f});
  Walk({0, 0, 30}, 0.5f);
  EXPECT_LT(player->transform()->position().z, 2.0f);
}

TEST_F(ControllerTest, SlidesAlongAWall) {
  Box("Wall", {0, 1, 2}, {40, 4, 0.2f});  // face at z = 1.9
  Walk({4, 0, 4}, 1.0f);
  Vector3 p = player->transform()->position();
  EXPECT_NEAR(p.z, 1.9f - 0.5f, 0.05f);
  EXPECT_GT(p.x, 3.0f);  // kept the sideways part of the motion
}

TEST_F(ControllerTest, CornerStopsItWithoutJitter) {
  Box("WallZ", {0, 1, 2}, {10, 4, 0.2f});
  Box("WallX", {2, 1, 0}, {0.2f, 4, 10});
  Walk({5, 0, 5}, 1.0f);
  Vector3 p = player->transform()->position();
  EXPECT_NEAR(p.x, 1.9f - 0.5f, 0.05f);
  EXPECT_NEAR(p.z, 1.9f - 0.5f, 0.05f);
}

TEST_F(ControllerTest, SimpleMoveFallsAndLandsGrounded) {
  player->transform()->set_position({0, 6, 0});
  rt.Step(DT);
  EXPECT_FALSE(cc->SimpleMove({0, 0, 0}));
  float prevY = player->transform()->position().y;
  float prevDrop = 0;
  bool accelerated = true;
  for (int i = 0; i < 20; ++i) {
    rt.Step(DT);
    cc->SimpleMove({0, 0, 0});
    float drop = prevY - player->transform()->position().y;
    accelerated = accelerated && drop > prevDrop;
    prevDrop = drop;
    prevY = player->transform()->position().y;
  }
  EXPECT_TRUE(accelerated);  // fall speed builds up
  bool grounded = false;
  for (int i = 0; i < 120; ++i) {
    rt.Step(DT);
    grounded = cc->SimpleMove({2, 0, 0});
  }
  EXPECT_TRUE(grounded);
  EXPECT_NEAR(player->transform()->position().y, 1.0f, 0.03f);
  // Once grounded, walking keeps it there (the fall speed was reset).
  for (int i = 0; i < 30; ++i) {
    rt.Step(DT);
    EXPECT_TRUE(cc->SimpleMove({2, 0, 0}));
  }
  EXPECT_GT(cc->velocity().x, 1.8f);
  EXPECT_NEAR(cc->velocity().y, 0.0f, 0.2f);
}

TEST_F(ControllerTest, StepsUpSmallLedgesNotTallOnes) {
  Box("Step", {0, 0.1f, 3}, {4, 0.2f, 2});   // 0.2 high: walkable with stepOffset 0.3
  Box("Ledge", {6, 0.4f, 3}, {4, 0.8f, 2});  // 0.8 high: a wall
  Walk({0, 0, 3}, 1.0f);
  EXPECT_NEAR(player->transform()->position().y, 1.2f, 0.05f);
  EXPECT_GT(player->transform()->position().z, 2.5f);
  player->transform()->set_position({6, 1, 0});
  Walk({0, 0, 3}, 1.5f);
  EXPECT_NEAR(player->transform()->position().y, 1.0f, 0.05f);
  EXPECT_LT(player->transform()->position().z, 2.0f - 0.5f + 0.01f);
  EXPECT_TRUE(cc->collisionFlags() & CollidedSides);
  EXPECT_TRUE(cc->isGrounded());
}

TEST_F(ControllerTest, ReportsHitsToBehaviours) {
  auto* rec = player->AddComponent<HitRecorder>();
  Box("Crate", {0, 1, 1.5f}, {1, 1, 1});
  Walk({0, 0, 3}, 0.5f);
  ASSERT_FALSE(rec->names.empty());
  bool sawCrate = false;
  for (size_t i = 0; i < rec->names.size(); ++i)
    if (rec->names[i] == "Crate") {
      sawCrate = true;
      EXPECT_LT(rec->normals[i].z, -0.9f);
    }
  EXPECT_TRUE(sawCrate);
}

/// Counts hits into fixed fields (no list of its own to grow while counting), and can move its
/// controller again from inside a delivery, as a behaviour pushed back by a hit does.
class HitCounter : public Behaviour {
 public:
  int hits = 0;
  int nestedHits = 0;
  bool moveFromHit = false;
  CharacterController* cc = nullptr;
  void OnControllerColliderHit(const ControllerColliderHit& hit) override {
    if (inside_) {
      ++nestedHits;
      return;
    }
    ++hits;
    if (moveFromHit && hit.gameObject->name == std::string("Wall")) {
      inside_ = true;
      cc->Move({0, -0.05f, 0.2f});  // into the wall again: its hits come to this object too
      inside_ = false;
    }
  }

 private:
  bool inside_ = false;
};

TEST_F(ControllerTest, HitsAlongAWallReachBehavioursWithoutAllocatingAndAMoveInsideADeliveryGetsItsOwn) {
  Box("Wall", {0, 1, 1.6f}, {10, 4, 0.2f});  // face at z = 1.5: the capsule touches it at once
  auto* counter = player->AddComponent<HitCounter>();
  counter->cc = cc;
  Walk({1, 0, 3}, 0.5f);  // up to the wall; the delivery lists reach their size
  ASSERT_GT(counter->hits, 0);
  const int before = counter->hits;
  g_allocs = 0;
  g_counting = true;
  for (int i = 0; i < 60; ++i) cc->Move(Vector3(1, 0, 3) * DT + Vector3(0, -0.1f, 0));
  g_counting = false;
  EXPECT_EQ(g_allocs.load(), 0);
  EXPECT_GE(counter->hits - before, 60);  // the wall (and the floor) every move

  counter->moveFromHit = true;
  const int outer = counter->hits;
  for (int i = 0; i < 10; ++i) cc->Move(Vector3(1, 0, 3) * DT + Vector3(0, -0.1f, 0));
  EXPECT_GE(counter->hits - outer, 20);  // the outer deliveries went on past the nested moves
  EXPECT_GE(counter->nestedHits, 10);
  EXPECT_NEAR(player->transform()->position().z, 1.5f - 0.5f, 0.05f);
}

TEST_F(ControllerTest, IgnoresTriggersAndIgnoredLayers) {
  Sphere("Pickup", {0, 1, 2}, 0.5f, true);
  auto* glass = Box("Glass", {0, 1, 5}, {4, 4, 0.2f}, 11);
  Physics::IgnoreLayerCollision(player->layer, glass->layer, true);
  Walk({0, 0, 6}, 1.5f);
  EXPECT_GT(player->transform()->position().z, 6.0f);
}

TEST_F(ControllerTest, DisabledDoesNothingAndRaysSeeIt) {
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 1, -5}, {0, 0, 1}, hit, 10.0f));
  EXPECT_EQ(hit.collider, cc);
  cc->set_enabled(false);
  EXPECT_EQ(cc->Move({0, 0, 5}), CollisionFlagsNone);
  EXPECT_NEAR(player->transform()->position().z, 0.0f, 1e-5f);
  EXPECT_FALSE(Physics::Raycast({0, 1, -5}, {0, 0, 1}, 10.0f));
}

TEST_F(ControllerTest, RigidBodiesRestOnIt) {
  auto* crate = DynamicBox("Crate", {0, 3, 0}, {0.5f, 0.5f, 0.5f});
  rt.Run(1.5f);
  EXPECT_NEAR(crate->transform()->position().y, 2.25f, 0.06f);
}

}  // namespace
