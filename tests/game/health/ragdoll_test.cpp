// The ragdoll on the figure's parts: bodies built at Awake, the switch on and off, the
// stand-up where the model lay facing the way the hips fell.
#include <gtest/gtest.h>

#include <vector>

#include "engine/physics/joints.h"
#include "engine/physics/rigidbody.h"
#include "health_world.h"

namespace game::testing {
namespace {

class RagdollTest : public HealthWorld {
 protected:
  void MakeFigure(engine::Vector3 at = {0, 0, 0}, bool startActive = false) {
    root = engine::GameObject::Create("Figure");
    root->transform()->set_position(at);
    animator = root->AddComponent<engine::Animator>();
    engine::GameObject* model = AddFigure(root);
    model->SetActive(false);  // Awake takes the template's initial value
    ragdoll = model->AddComponent<RagdollController>();
    ragdoll->active = startActive;
    model->SetActive(true);
  }
  static bool AllBodies(const RagdollController* r, bool kinematic, bool colliding) {
    for (engine::Rigidbody* b : r->RagdollRigidbodies()) {
      if (b->isKinematic() != kinematic) return false;
      std::vector<engine::Collider*> cs;
      b->gameObject()->GetComponents(cs);
      if (cs.empty()) return false;
      for (engine::Collider* c : cs)
        if (c->enabled() != colliding) return false;
    }
    return true;
  }
  engine::GameObject* root = nullptr;
  engine::Animator* animator = nullptr;
  RagdollController* ragdoll = nullptr;
};

TEST_F(RagdollTest, AwakeBuildsJoinedBodiesOnTheSixPartsWithTheHipsFirst) {
  MakeFigure();
  const auto& bodies = ragdoll->RagdollRigidbodies();
  ASSERT_EQ(bodies.size(), 6u);
  EXPECT_EQ(bodies[0]->gameObject()->name, "Body");
  EXPECT_EQ(ragdoll->hip, bodies[0]->transform());
  EXPECT_EQ(ragdoll->Animator(), animator);
  for (size_t i = 1; i < bodies.size(); ++i) {
    auto* joint = bodies[i]->GetComponent<engine::CharacterJoint>();
    ASSERT_NE(joint, nullptr) << bodies[i]->gameObject()->name;
    EXPECT_EQ(joint->connectedBody(), bodies[0]);
  }
  EXPECT_FALSE(ragdoll->Active());
  EXPECT_TRUE(AllBodies(ragdoll, true, false));
  EXPECT_TRUE(animator->enabled());
  // The pushes of weapons land on the hips.
  EXPECT_EQ(ragdoll->GetComponentInChildren<engine::Rigidbody>(true), bodies[0]);
}

TEST_F(RagdollTest, TemplateStartingOnLeavesTheBodiesLooseAndTheAnimatorOff) {
  MakeFigure({0, 0, 0}, true);
  EXPECT_TRUE(ragdoll->Active());
  EXPECT_TRUE(AllBodies(ragdoll, false, true));
  EXPECT_FALSE(animator->enabled());
}

TEST_F(RagdollTest, FallAndStandUpFacingTheWayTheHipsFell) {
  MakeWorld();
  BakeFloor();
  AddGround();
  MakeFigure({1, 0, 2});
  rt->Step(0.02f);
  ragdoll->SetRagdollActive(true);
  EXPECT_TRUE(AllBodies(ragdoll, false, true));
  EXPECT_FALSE(animator->enabled());
  // Pushed toward -x: the figure falls that way.
  ragdoll->RagdollRigidbodies()[0]->AddForce({-60, 0, 0}, engine::ForceMode::Impulse);
  StepSeconds(2.0f, 0.02f);
  engine::Vector3 hips = ragdoll->hip->position();
  ASSERT_LT(hips.y, 0.7f) << "the body should lie on the ground";
  ASSERT_LT(hips.x, 0.6f) << "the push should carry the hips toward -x";
  engine::Vector3 offset = hips - ragdoll->transform()->position();
  offset.y = 0;
  offset = offset.normalized();

  ragdoll->SetRagdollActive(false);
  EXPECT_FALSE(ragdoll->Active());
  EXPECT_TRUE(AllBodies(ragdoll, true, false));
  EXPECT_TRUE(animator->enabled());
  engine::Vector3 facing = root->transform()->rotation() * engine::Vector3::forward();
  EXPECT_NEAR(facing.x, offset.x, 1e-3f);
  EXPECT_NEAR(facing.z, offset.z, 1e-3f);
  EXPECT_NEAR(facing.y, 0.0f, 1e-4f) << "yaw only";
  engine::Vector3 at = root->transform()->position();
  EXPECT_NEAR(at.x, 1.0f, 1e-3f);
  EXPECT_NEAR(at.z, 2.0f, 1e-3f);
  EXPECT_NEAR(at.y, 0.0f, 0.2f) << "on the navigation mesh";
  EXPECT_EQ(ragdoll->transform()->localPosition(), ragdoll->DefaultLocalPosition);
  // The parts are back on the standing figure.
  EXPECT_NEAR((ragdoll->hip->localPosition() - engine::Vector3{0, 1.05f, 0}).magnitude(), 0.0f, 1e-4f);
  engine::Transform* head = ragdoll->transform()->Find("Head");
  EXPECT_NEAR((head->localPosition() - engine::Vector3{0, 1.72f, 0}).magnitude(), 0.0f, 1e-4f);
}

TEST_F(RagdollTest, SwitchingToTheSameStateOnlyReappliesTheBodies) {
  MakeWorld();
  MakeFigure({3, 0, -1});
  rt->Step(0.02f);
  // Someone else has the animator off: a repeated "off" must leave it so.
  animator->set_enabled(false);
  ragdoll->RagdollRigidbodies()[0]->set_isKinematic(false);
  ragdoll->hip->set_position({5, 0.2f, -1});  // the hips away from the root
  engine::Quaternion facing = root->transform()->rotation();
  ragdoll->SetRagdollActive(false);
  EXPECT_TRUE(AllBodies(ragdoll, true, false));
  EXPECT_FALSE(animator->enabled());
  EXPECT_EQ(root->transform()->position(), (engine::Vector3{3, 0, -1}));
  EXPECT_EQ(root->transform()->rotation(), facing);
}

TEST_F(RagdollTest, HipsStraightAboveTheModelKeepPositionAndFacing) {
  MakeWorld();
  MakeFigure({-2, 0, 4});
  root->transform()->set_rotation(engine::Quaternion::Euler(0, 30, 0));
  rt->Step(0.02f);
  engine::Quaternion facing = root->transform()->rotation();
  ragdoll->SetRagdollActive(true);
  ragdoll->SetRagdollActive(false);
  EXPECT_EQ(root->transform()->position(), (engine::Vector3{-2, 0, 4}));
  EXPECT_NEAR(engine::Quaternion::Angle(root->transform()->rotation(), facing), 0.0f, 1e-3f);
  EXPECT_TRUE(animator->enabled());
}

TEST_F(RagdollTest, GroundPositionSnapsToTheNavMeshWithinThreeUnits) {
  MakeWorld();
  MakeFigure();
  // No mesh yet: the point itself.
  EXPECT_EQ(ragdoll->GetOnGroundPosition({1, 2, 1}), (engine::Vector3{1, 2, 1}));
  BakeFloor();
  engine::Vector3 p = ragdoll->GetOnGroundPosition({1, 2, 1});
  EXPECT_NEAR(p.x, 1.0f, 0.05f);
  EXPECT_NEAR(p.y, 0.0f, 0.2f);
  EXPECT_NEAR(p.z, 1.0f, 0.05f);
  // Too far above the mesh, and an inactive controller, keep the point.
  EXPECT_EQ(ragdoll->GetOnGroundPosition({1, 9, 1}), (engine::Vector3{1, 9, 1}));
  root->SetActive(false);
  EXPECT_EQ(ragdoll->GetOnGroundPosition({1, 2, 1}), (engine::Vector3{1, 2, 1}));
}


// The figure builders, for a test with its own Runtime.
struct Parts : HealthWorld {
  using HealthWorld::AddFigure;
  using HealthWorld::AddGround;
};

// A fallen ragdoll falls as it always did, then goes to sleep within seconds instead of
// creeping on (which it does for about 14 s at the bodies' default threshold).
TEST(RagdollRest, FallsAsBeforeThenSleeps) {
  struct Run {
    std::vector<std::vector<engine::Vector3>> poses;  // every 0.25 s, every body
    float asleepAt = -1;
  };
  auto fall = [](float threshold) {
    Run out;
    engine::Runtime rt;
    Parts::AddGround();
    auto* root = engine::GameObject::Create("Figure");
    root->transform()->set_position({1, 0, 2});
    engine::GameObject* model = Parts::AddFigure(root);
    auto* ragdoll = model->AddComponent<RagdollController>();
    rt.Step(1.0f / 60.0f);
    std::vector<engine::Rigidbody*> bodies = ragdoll->RagdollRigidbodies();
    if (threshold >= 0)
      for (engine::Rigidbody* b : bodies) b->sleepThreshold = threshold;
    ragdoll->SetRagdollActive(true);
    bodies[0]->AddForce({-60, 0, 0}, engine::ForceMode::Impulse);
    for (int frame = 1; frame <= 60 * 12; ++frame) {
      rt.Step(1.0f / 60.0f);
      bool asleep = true;
      for (engine::Rigidbody* b : bodies) asleep = asleep && b->IsSleeping();
      if (asleep && out.asleepAt < 0) out.asleepAt = static_cast<float>(frame) / 60.0f;
      if (frame % 15 == 0) {
        out.poses.emplace_back();
        for (engine::Rigidbody* b : bodies) out.poses.back().push_back(b->transform()->position());
      }
    }
    return out;
  };
  Run now = fall(-1), before = fall(0.005f);  // the built bodies' own threshold, and the engine default
  ASSERT_GT(now.asleepAt, 0) << "the ragdoll should be asleep within 12 s";
  EXPECT_LT(now.asleepAt, 9.0f);
  EXPECT_TRUE(before.asleepAt < 0 || before.asleepAt > now.asleepAt);
  // Until it sleeps, every body is exactly where it was at the default.
  size_t awake = static_cast<size_t>(now.asleepAt / 0.25f) - 1;
  ASSERT_GT(awake, 8u);
  for (size_t i = 0; i < awake; ++i)
    for (size_t b = 0; b < now.poses[i].size(); ++b)
      EXPECT_EQ(now.poses[i][b], before.poses[i][b]) << "at " << 0.25f * static_cast<float>(i + 1) << " s, body " << b;
  // Asleep, it lies where it settled: within a few centimetres of where it was awake last.
  for (size_t b = 0; b < now.poses.back().size(); ++b)
    EXPECT_LT(engine::Vector3::Distance(now.poses.back()[b], now.poses[awake - 1][b]), 0.1f) << "body " << b;
}

}  // namespace
}  // namespace game::testing
