// Rigid bodies, joints and the step: forces, explosions, landing, layers, determinism, ragdolls.
#include <gtest/gtest.h>

#include <functional>
#include <vector>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

#include "physics_test_util.h"

using namespace engine;
using namespace physics_test;

namespace {

// Length of a frame, not of a physics step: that is Time::fixedDeltaTime(), which the tests read
// when a result depends on single steps.
constexpr float DT = 1.0f / 60.0f;

// An impulse is divided by the mass, so 4 gives a speed of 4 / 1 = 4 or 4 / 4 = 1, while
// VelocityChange adds 4 whatever the mass.
TEST(RigidbodyTest, ImpulseDependsOnMassVelocityChangeDoesNot) {
  Runtime rt;
  Physics::set_gravity({0, 0, 0});
  struct Case {
    ForceMode mode;
    float mass;
    float expect;
  } cases[] = {
      {ForceMode::Impulse, 1.0f, 4.0f},
      {ForceMode::Impulse, 4.0f, 1.0f},
      {ForceMode::VelocityChange, 1.0f, 4.0f},
      {ForceMode::VelocityChange, 4.0f, 4.0f},
  };
  float z = 0;
  for (const auto& c : cases) {
    auto* rb = DynamicBox("Body", {0, 5, z});
    // Earlier bodies stay in the world, so each row starts 3 further along z, out of the way of
    // those sliding along x.
    z += 3;
    rb->mass = c.mass;
    rb->AddForce({4, 0, 0}, c.mode);
    // Both modes change the velocity within the call, before any step has run.
    EXPECT_NEAR(rb->velocity().x, c.expect, 1e-4f);
    Vector3 before = rb->transform()->position();
    rt.Step(Time::fixedDeltaTime());
    EXPECT_NEAR(rb->velocity().x, c.expect, 1e-3f);
    EXPECT_NEAR(rb->transform()->position().x - before.x, c.expect * Time::fixedDeltaTime(), 1e-3f);
  }
}

TEST(RigidbodyTest, ForceActsOverTheStepAndAccelerationIgnoresMass) {
  Runtime rt;
  Physics::set_gravity({0, 0, 0});
  auto* heavy = DynamicBox("Heavy", {0, 0, 0});
  auto* heavyAcc = DynamicBox("HeavyAcc", {0, 0, 5});
  // A force of 100 on a mass of 10 is an acceleration of 10, the same as the other body is given
  // directly, so both must reach 10 × dt.
  heavy->mass = heavyAcc->mass = 10.0f;
  rt.Step(DT);
  float dt = Time::fixedDeltaTime();
  heavy->AddForce({100, 0, 0}, ForceMode::Force);
  heavyAcc->AddForce({10, 0, 0}, ForceMode::Acceleration);
  EXPECT_FLOAT_EQ(heavy->velocity().x, 0.0f);  // forces wait for the step
  rt.Run(dt * 1.01f, dt);
  EXPECT_NEAR(heavy->velocity().x, 10.0f * dt, 1e-3f);
  EXPECT_NEAR(heavyAcc->velocity().x, 10.0f * dt, 1e-3f);
  rt.Step(dt);  // forces last one step only
  EXPECT_NEAR(heavy->velocity().x, 10.0f * dt, 1e-3f);
}

TEST(RigidbodyTest, ExplosionPushesAwayWithFalloff) {
  Runtime rt;
  Physics::set_gravity({0, 0, 0});
  auto* near = DynamicBox("Near", {2, 0, 0});
  auto* far = DynamicBox("Far", {0, 0, -6});
  auto* outside = DynamicBox("Outside", {0, 0, 12});
  for (auto* rb : {near, far, outside}) rb->AddExplosionForce(10.0f, {0, 0, 0}, 10.0f, 0.0f, ForceMode::Impulse);
  // The push fades linearly with distance over the radius: at 2 of 10 it is 10 × 0.8 = 8, at 6 it
  // is 10 × 0.4 = 4, and at 12 the body is out of reach.
  EXPECT_NEAR(near->velocity().x, 10.0f * (1 - 0.2f), 1e-3f);
  EXPECT_NEAR(far->velocity().z, -10.0f * (1 - 0.6f), 1e-3f);
  EXPECT_EQ(outside->velocity(), Vector3::zero());
  // The upwards modifier lowers the centre, so the push tilts up.
  auto* lifted = DynamicBox("Lifted", {0, 0, 30});
  // Lowering the centre by 2 puts it at (0, -2, 27), so the push on the body at z = 30 points
  // along (0, 2, 3) and both components must grow.
  lifted->AddExplosionForce(10.0f, {0, 0, 27}, 10.0f, 2.0f, ForceMode::Impulse);
  EXPECT_GT(lifted->velocity().y, 1.0f);
  EXPECT_GT(lifted->velocity().z, 1.0f);
  rt.Run(0.5f);
  EXPECT_GT(near->transform()->position().x, 2.5f);
  EXPECT_LT(far->transform()->position().z, -6.5f);
}

TEST(RigidbodyTest, FallsAndRestsOnTheFloor) {
  Runtime rt;
  Floor();
  auto* rb = DynamicBox("Crate", {0, 3, 0});
  auto* floating = DynamicBox("Balloon", {3, 3, 0});
  floating->useGravity = false;
  rt.Run(3.0f);
  // The floor's top is at y = 0 and the crate is 1 high, so its centre rests at 0.5. The tolerance
  // leaves room for the contact; the balloon touches nothing and gets a much tighter one.
  EXPECT_NEAR(rb->transform()->position().y, 0.5f, 0.05f);
  EXPECT_NEAR(rb->velocity().magnitude(), 0.0f, 0.05f);
  EXPECT_NEAR(floating->transform()->position().y, 3.0f, 1e-4f);
}

TEST(RigidbodyTest, LayerMatrixLetsBodiesPassThrough) {
  Runtime rt;
  Floor()->layer = 15;
  auto* ghost = DynamicBox("Ghost", {0, 2, 0});
  ghost->gameObject()->layer = 10;
  auto* solid = DynamicBox("Solid", {3, 2, 0});
  // Layers set by a plain field while falling count from the next step on.
  auto* turnsGhost = DynamicBox("TurnsGhost", {-3, 2, 0});
  auto* turnsSolid = DynamicBox("TurnsSolid", {6, 2, 0});
  turnsSolid->gameObject()->layer = 10;
  // Only the pair 10 and 15 is switched off. The floor is on 15, so a body falls through it while
  // on layer 10 and lands on it otherwise.
  Physics::IgnoreLayerCollision(10, 15, true);
  // Short enough that the bodies are still in the air when the two layers are swapped, before
  // either has touched the floor.
  rt.Run(0.2f);
  turnsGhost->gameObject()->layer = 10;
  turnsSolid->gameObject()->layer = 0;
  rt.Run(1.3f);
  EXPECT_LT(ghost->transform()->position().y, -1.0f);
  EXPECT_NEAR(solid->transform()->position().y, 0.5f, 0.05f);
  EXPECT_LT(turnsGhost->transform()->position().y, -1.0f);
  EXPECT_NEAR(turnsSolid->transform()->position().y, 0.5f, 0.05f);
}

TEST(RigidbodyTest, KinematicBodyFollowsItsTransformAndPushes) {
  Runtime rt;
  Physics::set_gravity({0, 0, 0});
  auto* pusher = DynamicBox("Pusher", {0, 0, 0});
  pusher->set_isKinematic(true);
  auto* crate = DynamicBox("Crate", {2, 0, 0});
  for (int i = 0; i < 60; ++i) {
    // The target moves 0.05 each frame and ends at 60 × 0.05 = 3. The boxes are 1 wide, so the
    // pusher meets the crate, which starts at 2, when it reaches x = 1.
    pusher->MovePosition({0.05f * static_cast<float>(i + 1), 0, 0});
    rt.Step(DT);
  }
  EXPECT_NEAR(pusher->transform()->position().x, 3.0f, 1e-4f);
  // A pusher that slid through the crate would leave it near 2; being pushed means that it stays
  // ahead of the pusher's centre.
  EXPECT_GT(crate->transform()->position().x, 3.0f);
  // Compared with its own earlier value and not with zero, because a kinematic body that was just
  // moved may report the speed of that move.
  Vector3 v = pusher->velocity();
  pusher->AddForce({100, 0, 0}, ForceMode::Impulse);  // no effect on kinematic bodies
  EXPECT_EQ(pusher->velocity(), v);
}

TEST(RigidbodyTest, TeleportAndFreezeConstraints) {
  Runtime rt;
  Floor();
  auto* rb = DynamicBox("Crate", {0, 0.5f, 0});
  rb->constraints = FreezePositionX | FreezeRotation;
  rt.Run(0.2f);
  // The push is equal along x and z, so the frozen axis and the free one can be told apart in a
  // single run.
  rb->AddForce({5, 0, 5}, ForceMode::VelocityChange);
  rt.Run(0.5f);
  EXPECT_NEAR(rb->transform()->position().x, 0.0f, 1e-4f);
  EXPECT_GT(rb->transform()->position().z, 1.0f);
  EXPECT_LT(Quaternion::Angle(rb->transform()->rotation(), Quaternion::identity()), 0.1f);
  // The constraints hold back the simulation, not the transform: a position set from outside is
  // taken over even along the frozen x axis.
  rb->transform()->set_position({5, 4, 5});
  rt.Step(DT);
  EXPECT_NEAR(rb->transform()->position().x, 5.0f, 1e-3f);
  // One frame of falling takes very little off the height of 4, so a body much lower would not
  // have started from the new place.
  EXPECT_GT(rb->transform()->position().y, 3.9f);
}

TEST(RigidbodyTest, SleepWakeAndDisable) {
  Runtime rt;
  Floor();
  auto* rb = DynamicBox("Crate", {0, 2, 0});
  // Put to sleep in mid-air, the crate must hang there in spite of gravity until it is woken.
  rb->Sleep();
  EXPECT_TRUE(rb->IsSleeping());
  rt.Run(0.5f);
  EXPECT_NEAR(rb->transform()->position().y, 2.0f, 1e-4f);
  rb->WakeUp();
  rt.Run(1.5f);
  EXPECT_NEAR(rb->transform()->position().y, 0.5f, 0.05f);
  // Inactive objects leave the world; rays miss them.
  rb->gameObject()->SetActive(false);
  // The ray starts at 5 and ends at 0.6, below the crate's top at 1 and above the floor at 0, so
  // only the crate can answer it. No step runs in between: the query must see the change at once.
  EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 4.4f));
  rb->gameObject()->SetActive(true);
  EXPECT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 4.4f));
}

TEST(RigidbodyTest, ContinuousBodyDoesNotTunnelThroughAThinWall) {
  Runtime rt;
  Physics::set_gravity({0, 0, 0});
  Box("Wall", {0, 0, 5}, {6, 6, 0.1f});
  auto* bullet = GameObject::Create("Shot");
  bullet->AddComponent<SphereCollider>()->set_radius(0.1f);
  auto* rb = bullet->AddComponent<Rigidbody>();
  // At 200 per second even a step of 0.01 s covers 2 units, twenty times the wall's thickness, so
  // testing only the position at the end of each step could miss the wall.
  rb->collisionDetectionMode = CollisionDetectionMode::Continuous;
  rt.Step(DT);
  rb->set_velocity({0, 0, 200});
  rt.Run(0.5f);
  EXPECT_LT(bullet->transform()->position().z, 5.0f);
}

TEST(RigidbodyTest, ColliderAddedLaterJoinsTheBody) {
  Runtime rt;
  Physics::set_gravity({0, 0, 0});
  auto* go = GameObject::Create("Thing");
  auto* rb = go->AddComponent<Rigidbody>();
  EXPECT_TRUE(rb->colliders().empty());
  EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 10.0f));  // no shape: nothing to hit
  auto* a = go->AddComponent<BoxCollider>();
  auto* b = go->AddComponent<SphereCollider>();
  // The offset sets the sphere 3 away from the box, so each ray below can meet just one of them
  // and hit.collider shows which part of the body was struck.
  b->set_center({0, 0, 3});
  ASSERT_EQ(rb->colliders().size(), 2u);
  EXPECT_EQ(a->attachedRigidbody(), rb);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 5, 3}, {0, -1, 0}, hit, 10.0f));
  EXPECT_EQ(hit.collider, b);
  EXPECT_EQ(hit.rigidbody(), rb);
  ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, 10.0f));
  EXPECT_EQ(hit.collider, a);
  // Destroy is deferred, so a frame has to run before the collider is gone from the body and from
  // the queries.
  Object::Destroy(b);
  rt.Step(DT);
  EXPECT_EQ(rb->colliders().size(), 1u);
  EXPECT_FALSE(Physics::Raycast({0, 5, 3}, {0, -1, 0}, 10.0f));
  Object::Destroy(rb);
  rt.Step(DT);
  ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, 10.0f));  // the box stays, static now
  EXPECT_EQ(hit.rigidbody(), nullptr);
}

// The owner is remembered between calls: every change to the chain above the collider (a
// body added, asked to go, gone; a new parent; a parent dropped) must show at the next call.
TEST(RigidbodyTest, AttachedRigidbodyFollowsTheHierarchy) {
  Runtime rt;
  Physics::set_gravity({0, 0, 0});
  auto* root = GameObject::Create("Root");
  auto* mid = GameObject::Create("Mid", root->transform());
  auto* leaf = GameObject::Create("Leaf", mid->transform());
  auto* col = leaf->AddComponent<SphereCollider>();
  auto* other = GameObject::Create("Other");
  Rigidbody* otherRb = other->AddComponent<Rigidbody>();
  EXPECT_EQ(col->attachedRigidbody(), nullptr);
  Rigidbody* rootRb = root->AddComponent<Rigidbody>();
  EXPECT_EQ(col->attachedRigidbody(), rootRb);
  Rigidbody* midRb = mid->AddComponent<Rigidbody>();
  EXPECT_EQ(col->attachedRigidbody(), midRb);  // the nearest one
  // The component still exists until the next frame. The owner is therefore checked twice, once
  // while the destruction is pending and once after it is done.
  Object::Destroy(midRb);
  EXPECT_EQ(col->attachedRigidbody(), rootRb);  // asked to go: no longer counted
  rt.Step(DT);
  EXPECT_EQ(col->attachedRigidbody(), rootRb);
  leaf->transform()->SetParent(other->transform());
  EXPECT_EQ(col->attachedRigidbody(), otherRb);
  leaf->transform()->SetParent(nullptr);
  EXPECT_EQ(col->attachedRigidbody(), nullptr);
  leaf->transform()->SetParent(mid->transform());
  EXPECT_EQ(col->attachedRigidbody(), rootRb);
  Object::Destroy(root);
  rt.Step(DT);
  // Objects made after the old tree is gone must find their own owner and not one remembered from
  // a destroyed collider or body.
  auto* lone = GameObject::Create("Lone");
  auto* loneCol = lone->AddComponent<BoxCollider>();
  EXPECT_EQ(loneCol->attachedRigidbody(), nullptr);
  Rigidbody* loneRb = lone->AddComponent<Rigidbody>();
  EXPECT_EQ(loneCol->attachedRigidbody(), loneRb);
  // No frame runs before the check, so the remembered owner has to be dropped within this very
  // call.
  rt.DestroyImmediate(loneRb);
  EXPECT_EQ(loneCol->attachedRigidbody(), nullptr);
}

// Builds the same pile in a runtime of its own on each call, lets it fall for 2 s and returns
// where the crates ended up, in order of creation. The positions are copied, so the result does
// not depend on the runtime, which ends with the function.
std::vector<Vector3> RunPile() {
  Runtime rt;
  Floor();
  std::vector<Rigidbody*> bodies;
  for (int i = 0; i < 12; ++i) {
    // Crates start 1.1 apart in height, so those 1 high do not touch at first. The shifts of 0,
    // 0.3 and 0.6 in x and 0 or 0.2 in z make them land off centre and tumble.
    auto* rb = DynamicBox("Crate", {0.3f * static_cast<float>(i % 3), 1.0f + 1.1f * static_cast<float>(i), 0.2f * static_cast<float>(i % 2)});
    rb->AddTorque({0.1f * static_cast<float>(i), 0, 0}, ForceMode::Impulse);
    bodies.push_back(rb);
  }
  rt.Run(2.0f);
  std::vector<Vector3> out;
  for (auto* rb : bodies) out.push_back(rb->transform()->position());
  return out;
}

TEST(DeterminismTest, SameInputsSamePositions) {
  auto a = RunPile();
  auto b = RunPile();
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << "body " << i;
  // And it really simulated something.
  float spread = 0;
  for (const auto& p : a) spread = std::max(spread, std::fabs(p.y - a[0].y));
  EXPECT_GT(spread, 0.5f);
}

TEST(JointTest, RagdollFallsSettlesAndHoldsTogether) {
  Runtime rt;
  Floor();
  struct Bone {
    const char* name;
    Vector3 pos, size;
    int parent;
    Vector3 anchor;  // local to the bone
  } bones[] = {
      {"Hips", {0, 3, 0}, {0.4f, 0.3f, 0.25f}, -1, {}},
      {"Spine", {0, 3.5f, 0}, {0.4f, 0.5f, 0.25f}, 0, {0, -0.25f, 0}},
      {"Head", {0, 4.0f, 0}, {0.25f, 0.25f, 0.25f}, 1, {0, -0.15f, 0}},
      {"LeftLeg", {-0.12f, 2.45f, 0}, {0.15f, 0.7f, 0.15f}, 0, {0, 0.35f, 0}},
      {"RightLeg", {0.12f, 2.45f, 0}, {0.15f, 0.7f, 0.15f}, 0, {0, 0.35f, 0}},
  };
  std::vector<Rigidbody*> rbs;
  // All bodies are made before the first joint, so the next loop can look up a bone's parent in
  // rbs by its index.
  for (const auto& b : bones) {
    auto* go = Box(b.name, b.pos, b.size);
    auto* rb = go->AddComponent<Rigidbody>();
    rb->mass = 3.0f;
    rbs.push_back(rb);
  }
  std::vector<CharacterJoint*> joints;
  for (size_t i = 0; i < 5; ++i) {
    // The hips have parent -1: they are the root, which carries no joint of its own.
    if (bones[i].parent < 0) continue;
    auto* j = rbs[i]->gameObject()->AddComponent<CharacterJoint>();
    j->set_connectedBody(rbs[static_cast<size_t>(bones[i].parent)]);
    j->anchor = bones[i].anchor;
    j->axis = {0, 1, 0};
    j->swingAxis = {1, 0, 0};
    joints.push_back(j);
  }
  rbs[1]->AddForce({2, 0, 1}, ForceMode::VelocityChange);  // tip it over
  rt.Run(4.0f);
  for (auto* j : joints) EXPECT_TRUE(j->active());
  for (size_t i = 0; i < 5; ++i) {
    Vector3 p = rbs[i]->transform()->position();
    EXPECT_GT(p.y, 0.0f) << bones[i].name;
    // The bones began between 2.45 and 4, so a height under 0.6 means that the whole figure is
    // lying down and not propped up by a stiff joint.
    EXPECT_LT(p.y, 0.6f) << bones[i].name << " should have fallen";
    EXPECT_LT(rbs[i]->velocity().magnitude(), 0.3f) << bones[i].name;
    if (bones[i].parent < 0) continue;
    // The joint keeps the two anchor points together.
    Vector3 mine = rbs[i]->transform()->TransformPoint(bones[i].anchor);
    Rigidbody* parent = rbs[static_cast<size_t>(bones[i].parent)];
    // The joint's point as the parent saw it at the start: for LeftLeg it is -0.12 in x and 2.45 +
    // 0.35 - 3 = -0.2 in y. Plain subtraction is enough because the bones start without rotation.
    Vector3 restOffset = bones[i].pos + bones[i].anchor - bones[static_cast<size_t>(bones[i].parent)].pos;
    Vector3 theirs = parent->transform()->TransformPoint(restOffset);
    EXPECT_LT(Vector3::Distance(mine, theirs), 0.05f) << bones[i].name;
  }
}

TEST(JointTest, ParkedKinematicBodiesLeaveTheWorldAndComeBackJoined) {
  Runtime rt;
  Floor();
  auto* hips = DynamicBox("Hips", {0, 3, 0}, {0.4f, 0.3f, 0.25f});
  auto* leg = DynamicBox("Leg", {0, 2.45f, 0}, {0.15f, 0.7f, 0.15f});
  auto* joint = leg->gameObject()->AddComponent<CharacterJoint>();
  joint->set_connectedBody(hips);
  joint->anchor = {0, 0.35f, 0};
  rt.Run(0.1f);
  ASSERT_TRUE(joint->active());
  auto* world = PhysicsWorld::Get()->bulletWorld();
  int objects = world->getNumCollisionObjects();
  // Both switches are needed to park a body: a kinematic one with its collider still on stays in
  // the world, where rays and other bodies meet it.
  auto park = [](Rigidbody* rb, bool parked) {
    rb->set_isKinematic(parked);
    rb->GetComponent<BoxCollider>()->set_enabled(!parked);
  };
  // As a living character's ragdoll: kinematic and touching nothing.
  for (auto* rb : {hips, leg}) park(rb, true);
  rt.Run(0.1f);
  // Only the two parked bodies leave; the floor stays. Their constraint has to go with them, since
  // Bullet would otherwise keep solving for bodies outside the world.
  EXPECT_EQ(world->getNumCollisionObjects(), objects - 2);
  EXPECT_EQ(world->getNumConstraints(), 0);
  EXPECT_FALSE(joint->active());
  // Moved while parked (the figure walked on): back in the world where the transforms are now.
  hips->transform()->set_position({3, 3, 0});
  leg->transform()->set_position({3, 2.45f, 0});
  for (auto* rb : {hips, leg}) park(rb, false);
  rt.Run(3.0f);
  EXPECT_EQ(world->getNumCollisionObjects(), objects);
  EXPECT_TRUE(joint->active());
  EXPECT_NEAR(hips->transform()->position().x, 3, 0.6f);
  Vector3 mine = leg->transform()->TransformPoint(joint->anchor);
  // The point (0, -0.2, 0) is the joint as the hips see it, from 2.45 + 0.35 - 3 in the starting
  // pose.
  EXPECT_LT(Vector3::Distance(mine, hips->transform()->TransformPoint({0, -0.2f, 0})), 0.25f);
  EXPECT_GT(hips->transform()->position().y, 0.0f);
  EXPECT_LT(hips->transform()->position().y, 1.5f);  // it fell onto the floor
}

TEST(JointTest, HingeLimitsAndConnectedBodyLoss) {
  Runtime rt;
  auto* door = DynamicBox("Door", {0.5f, 1, 0}, {1, 2, 0.1f});
  auto* hinge = door->gameObject()->AddComponent<HingeJoint>();
  // The door is 1 wide with its centre at x = 0.5, so this anchor is its edge at x = 0. With no
  // connected body, the hinge holds that edge to the world.
  hinge->anchor = {-0.5f, 0, 0};
  hinge->axis = {0, 1, 0};
  hinge->useLimits = true;
  hinge->minLimit = -45;
  hinge->maxLimit = 45;
  rt.Step(DT);
  door->AddForce({0, 0, 5}, ForceMode::VelocityChange);
  float widest = 0;
  for (int i = 0; i < 60; ++i) {
    rt.Step(DT);
    // The largest angle is kept because the door may swing back before the loop ends. It must pass
    // 40 to show that the limit of 45 was really reached.
    widest = std::max(widest, std::fabs(hinge->angle()));
    // Hangs on the hinge: the centre stays half a door from it and does not fall.
    Vector3 c = door->transform()->position();
    EXPECT_NEAR(Vector3::Distance(c, {0, 1, 0}), 0.5f, 0.03f);
  }
  EXPECT_TRUE(hinge->active());
  EXPECT_LE(widest, 52.0f);  // Bullet limits are a little soft
  EXPECT_GT(widest, 40.0f);
  // A joint whose connected body is destroyed lets go instead of touching freed memory.
  auto* frame = DynamicBox("Frame", {5, 1, 0});
  auto* j = frame->gameObject()->AddComponent<CharacterJoint>();
  auto* other = DynamicBox("Other", {5, 2, 0});
  j->set_connectedBody(other);
  rt.Step(DT);
  EXPECT_TRUE(j->active());
  // Destroying the object takes its body along. As this is deferred, frames have to pass before
  // the joint is asked.
  Object::Destroy(other->gameObject());
  rt.Step(DT);
  rt.Step(DT);
  EXPECT_FALSE(j->active());
}

// A joint connects at the first step after whatever made it ready, whichever that was.
TEST(JointTest, ConnectsAtTheStepAfterItBecomesReady) {
  struct Case {
    const char* what;
    // The first function takes away something the joint needs and the second gives it back.
    // Outside the first row neither uses the joint itself, so it has to notice the change on its
    // own.
    std::function<void(CharacterJoint*, Rigidbody* hips, Rigidbody* leg)> loosen, ready;
  } cases[] = {
      {"connected to a simulated body again",
       [](CharacterJoint* j, Rigidbody*, Rigidbody*) {
         // A body that waits outside the world: the joint waits with it.
         Rigidbody* spare = DynamicBox("Spare", {4, 3, 0});
         spare->set_isKinematic(true);
         spare->GetComponent<BoxCollider>()->set_enabled(false);
         j->set_connectedBody(spare);
       },
       [](CharacterJoint* j, Rigidbody* hips, Rigidbody*) { j->set_connectedBody(hips); }},
      {"connected body back in the world",
       [](CharacterJoint*, Rigidbody* hips, Rigidbody*) {
         hips->set_isKinematic(true);
         hips->GetComponent<BoxCollider>()->set_enabled(false);
       },
       [](CharacterJoint*, Rigidbody* hips, Rigidbody*) {
         hips->set_isKinematic(false);
         hips->GetComponent<BoxCollider>()->set_enabled(true);
       }},
      {"connected object deactivated and back",
       [](CharacterJoint*, Rigidbody* hips, Rigidbody*) { hips->gameObject()->SetActive(false); },
       [](CharacterJoint*, Rigidbody* hips, Rigidbody*) { hips->gameObject()->SetActive(true); }},
      {"own object deactivated and back",
       [](CharacterJoint*, Rigidbody*, Rigidbody* leg) { leg->gameObject()->SetActive(false); },
       [](CharacterJoint*, Rigidbody*, Rigidbody* leg) { leg->gameObject()->SetActive(true); }},
      {"own body made kinematic and back", [](CharacterJoint*, Rigidbody*, Rigidbody* leg) {
         leg->set_isKinematic(true);
         leg->GetComponent<BoxCollider>()->set_enabled(false);  // parked outside the world
       },
       [](CharacterJoint*, Rigidbody*, Rigidbody* leg) {
         leg->set_isKinematic(false);
         leg->GetComponent<BoxCollider>()->set_enabled(true);
       }},
  };
  // Frames until exactly one more physics step has run.
  auto oneStep = [](Runtime& rt) {
    uint64_t n = PhysicsWorld::Get()->stepCount();
    // Quarter frames keep two physics steps from falling into one frame, which would hide a joint
    // that connects a step late. The bound of 100 ends the loop if no step comes.
    for (int i = 0; i < 100 && PhysicsWorld::Get()->stepCount() == n; ++i) rt.Step(DT / 4);
    ASSERT_EQ(PhysicsWorld::Get()->stepCount(), n + 1);
  };
  for (const Case& c : cases) {
    // A new runtime for each row, so the constraint counted at the end can only belong to this
    // row's joint.
    Runtime rt;
    auto* hips = DynamicBox("Hips", {0, 3, 0}, {0.4f, 0.3f, 0.25f});
    auto* leg = DynamicBox("Leg", {0, 2.45f, 0}, {0.15f, 0.7f, 0.15f});
    // Without gravity the two bodies do not drift apart while the joint is loose, and it connects
    // again in the pose it had.
    hips->useGravity = leg->useGravity = false;
    auto* joint = leg->gameObject()->AddComponent<CharacterJoint>();
    joint->anchor = {0, 0.35f, 0};
    joint->set_connectedBody(hips);
    rt.Run(0.1f);
    ASSERT_TRUE(joint->active()) << c.what;
    c.loosen(joint, hips, leg);
    rt.Run(0.1f);
    EXPECT_FALSE(joint->active()) << c.what;
    c.ready(joint, hips, leg);
    oneStep(rt);
    EXPECT_TRUE(joint->active()) << c.what;
    // Exactly one: the constraint from before must not remain beside the new one.
    EXPECT_EQ(PhysicsWorld::Get()->bulletWorld()->getNumConstraints(), 1) << c.what;
  }
}

// A sleeping body wakes when the static collider under it moves away, however it fell asleep.
TEST(RigidbodyTest, SleeperWakesWhenItsFloorMovesAway) {
  for (bool putToSleep : {true, false}) {
    Runtime rt;
    GameObject* floor = Floor();
    auto* rb = DynamicBox("Crate", {0, 0.5f, 0});
    rt.Run(putToSleep ? 0.5f : 4.0f);  // resting: Bullet lets it sleep after a while
    if (putToSleep) rb->Sleep();
    ASSERT_TRUE(rb->IsSleeping()) << putToSleep;
    EXPECT_NEAR(rb->transform()->position().y, 0.5f, 0.02f) << putToSleep;
    // Bullet does not move a sleeping body, so without being woken by this change the crate would
    // stay in the air at 0.5.
    floor->transform()->set_position({0, -10.5f, 0});  // before any further step
    rt.Run(0.5f);
    EXPECT_FALSE(rb->IsSleeping()) << putToSleep;
    EXPECT_LT(rb->transform()->position().y, -0.3f) << putToSleep << ": it fell";
  }
}

// A body that rejoins the world, however it comes back, is synced from its transform and, when
// dynamic, simulated and written back from then on.
TEST(RigidbodyTest, BodyBackInTheWorldFollowsAndIsFollowed) {
  struct Case {
    const char* what;
    bool dynamic;
  } cases[] = {{"kinematic, collider switched back on", false}, {"made dynamic and collider on", true}};
  for (const Case& c : cases) {
    Runtime rt;
    Floor();
    auto* rb = DynamicBox("Crate", {0, 3, 0});
    rb->set_isKinematic(true);
    auto* box = rb->GetComponent<BoxCollider>();
    // While parked, the crate spans 2.5 to 3.5 in height. The ray from 10 ends at 2, so it would
    // hit the crate if it were still in the world.
    box->set_enabled(false);  // parked: outside the world
    rt.Run(0.1f);
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, Vector3::down(), 8.0f)) << c.what;  // short of the floor
    box->set_enabled(true);
    // The collider comes back first, so in this row the body is still kinematic when it becomes
    // able to rejoin the world and turns dynamic after that.
    if (c.dynamic) rb->set_isKinematic(false);
    rt.Run(0.1f);
    if (!c.dynamic) {
      // Moved only after rejoining, which shows that the body keeps following its transform and
      // was not just placed once on its return.
      rb->transform()->set_position({5, 3, 0});
      rt.Run(0.1f);
      RaycastHit hit;
      ASSERT_TRUE(Physics::Raycast({5, 10, 0}, Vector3::down(), hit, 20.0f)) << c.what;
      EXPECT_EQ(hit.collider, box) << c.what;
      // This ray ends at y = 1, above the floor, so a hit could only come from a crate left behind
      // at x = 0.
      EXPECT_FALSE(Physics::Raycast({0, 10, 0}, Vector3::down(), hit, 9.0f)) << c.what << ": left its old place";
    } else {
      rt.Run(1.5f);
      EXPECT_NEAR(rb->transform()->position().y, 0.5f, 0.05f) << c.what << ": fell onto the floor";
    }
  }
}

}  // namespace
