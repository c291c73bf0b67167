// Trigger enter/exit: who hears them, in what order, and when colliders go away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "physics_test_util.h"

using namespace engine;
using namespace physics_test;

namespace {

constexpr float DT = 0.02f;  // one physics step a frame
// Set from SetUp to TearDown to the running fixture's log, since behaviours made by AddComponent
// hold no reference to the fixture.
std::vector<std::string>* g_log = nullptr;

class TriggerLog : public Behaviour {
 public:
  // The hearer's object is named first and the other collider's object second, so an entry shows
  // who was told as well as what was met.
  void OnTriggerEnter(Collider* other) override { g_log->push_back(gameObject()->name + " enter " + other->gameObject()->name); }
  void OnTriggerExit(Collider* other) override { g_log->push_back(gameObject()->name + " exit " + other->gameObject()->name); }
};

class TriggerTest : public ::testing::Test {
 protected:
  Runtime rt;
  std::vector<std::string> log;
  void SetUp() override {
    g_log = &log;
    // Without gravity nothing drifts; a test that needs falling sets it again after SetUp.
    Physics::set_gravity({0, 0, 0});
  }
  void TearDown() override { g_log = nullptr; }
  // A solid ball with a kinematic body: it moves just where a test puts it, and the body lets it
  // form pairs with the static zones.
  Rigidbody* Mover(const char* name, Vector3 pos) {
    auto* go = Sphere(name, pos, 0.5f);
    go->AddComponent<TriggerLog>();
    auto* rb = go->AddComponent<Rigidbody>();
    rb->set_isKinematic(true);
    return rb;
  }
  GameObject* Zone(const char* name, Vector3 pos, float r) {
    auto* go = Sphere(name, pos, r, true);
    go->AddComponent<TriggerLog>();
    return go;
  }
};

TEST_F(TriggerTest, EnterOnceExitOnceBothSidesHear) {
  Zone("Zone", {5, 0, 0}, 1.0f);
  auto* rb = Mover("Ball", {0, 0, 0});
  // The radii add up to 1.5, so the ball overlaps the zone from about x = 3.5 to 6.5. That is some
  // thirty steps inside, yet one enter and one exit are expected per side.
  for (int i = 1; i <= 100; ++i) {
    rb->transform()->set_position({0.1f * static_cast<float>(i), 0, 0});
    rt.Step(DT);
  }
  ASSERT_EQ(log.size(), 4u);
  // Pairs go smaller instance id first: the zone was made first.
  EXPECT_EQ(log[0], "Zone enter Ball");
  EXPECT_EQ(log[1], "Ball enter Zone");
  EXPECT_EQ(log[2], "Zone exit Ball");
  EXPECT_EQ(log[3], "Ball exit Zone");
}

TEST_F(TriggerTest, OrderIsByInstanceIdsAndStable) {
  auto* rb = Mover("Ball", {0, 0, 0});
  // B is made before A, so an order by name would fail the checks below.
  Zone("B", {0, 0, 0}, 1.0f);
  Zone("A", {0.2f, 0, 0}, 1.0f);
  rt.Step(DT);
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], "Ball enter B");
  EXPECT_EQ(log[1], "B enter Ball");
  EXPECT_EQ(log[2], "Ball enter A");
  EXPECT_EQ(log[3], "A enter Ball");
  log.clear();
  rt.Run(0.2f);  // staying inside says nothing more
  EXPECT_TRUE(log.empty());
  // Leaves both zones within a single step, so the exits must come in the same order as the enters
  // did.
  rb->transform()->set_position({10, 0, 0});
  rt.Step(DT);
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], "Ball exit B");
  EXPECT_EQ(log[2], "Ball exit A");
}

TEST_F(TriggerTest, StaticPairsAreSilentLayerMatrixApplies) {
  Zone("Zone", {0, 0, 0}, 1.0f);
  auto* wall = Box("Wall", {0, 0, 0}, {1, 1, 1});
  wall->AddComponent<TriggerLog>();
  auto* rb = Mover("Ball", {0, 0, 0});
  rb->gameObject()->layer = 9;
  Physics::IgnoreLayerCollision(0, 9, true);
  rt.Run(0.1f);
  EXPECT_TRUE(log.empty());  // static-static never, ignored layers never
  Physics::IgnoreLayerCollision(0, 9, false);
  rt.Step(DT);
  // Two lines make one pair, zone and ball, heard by both. Wall and ball overlap too, but neither
  // is a trigger.
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(TriggerTest, DisableAndDestroyEndPairs) {
  auto* zone = Zone("Zone", {0, 0, 0}, 1.0f);
  auto* rb = Mover("Ball", {0, 0, 0});
  rt.Step(DT);
  ASSERT_EQ(log.size(), 2u);
  log.clear();
  zone->GetComponent<SphereCollider>()->set_enabled(false);
  // No step has run since the collider was disabled: the exits are sent from inside set_enabled.
  // The enters after re-enabling are checked after a step.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "Zone exit Ball");
  EXPECT_EQ(log[1], "Ball exit Zone");
  log.clear();
  zone->GetComponent<SphereCollider>()->set_enabled(true);
  rt.Step(DT);
  EXPECT_EQ(log.size(), 2u);
  log.clear();
  // A destroyed object hears nothing; the survivor hears its exit.
  Object::Destroy(zone);
  rt.Step(DT);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "Ball exit Zone");
  log.clear();
  rt.Run(0.1f);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(PhysicsWorld::Get()->triggerPairCount(), 0);
  (void)rb;
}

TEST_F(TriggerTest, ControllerEntersTrigger) {
  Physics::set_gravity({0, -9.81f, 0});
  Floor();
  Zone("Door", {0, 1, 3}, 0.6f);
  auto* player = GameObject::Create("Player");
  player->transform()->set_position({0, 1, 0});
  player->AddComponent<TriggerLog>();
  auto* cc = player->AddComponent<CharacterController>();
  for (int i = 0; i < 90; ++i) {
    rt.Step(DT);
    // Moves 0.08 forward a frame, 7.2 over the 90 frames, which carries the player through the
    // door at z = 3 and out behind it. The small downward part presses it to the floor.
    cc->Move({0, -0.05f, 4 * DT});
  }
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[0], "Door enter Player");
  EXPECT_EQ(log[1], "Player enter Door");
  EXPECT_EQ(log[2], "Door exit Player");
}

TEST_F(TriggerTest, ChildTriggerReportsToParentRigidbody) {
  auto* rb = Mover("Zombie", {0, 0, 0});
  auto* fov = Sphere("FOV", {0, 0, 2}, 1.0f, true);
  // The parent stands at the origin, so the child's position is the same in world and local terms.
  fov->transform()->SetParent(rb->transform());
  auto* target = Sphere("Target", {0, 0, 2.5f}, 0.3f);
  target->AddComponent<TriggerLog>();
  rt.Step(DT);
  // The FOV object has no behaviour; its parent body's behaviour hears it.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "Zombie enter Target");
  // The target is handed the collider it touched, so it names the child and not the body that owns
  // it.
  EXPECT_EQ(log[1], "Target enter FOV");
  // The body's own trigger never reports the body's own collider.
  for (const auto& l : log) EXPECT_EQ(l.find("enter Zombie"), std::string::npos);
}

}  // namespace

namespace {

// Counts instead of logging, because building strings would allocate during the counted steps.
class TriggerCount : public Behaviour {
 public:
  void OnTriggerEnter(Collider*) override { ++enters; }
  void OnTriggerExit(Collider*) override { ++exits; }
  int enters = 0, exits = 0;
};

}  // namespace

// A step of steady play, with joints holding and a body passing in and out of a trigger,
// allocates nothing once the first steps have sized the world's kept buffers.
TEST(PhysicsStep, StepsWithJointsAndTriggerChangesAllocateNothing) {
  Runtime rt;
  Physics::set_gravity({0, 0, 0});
  auto* zone = Sphere("Zone", {0, 0, 0}, 1.0f, true);
  auto* count = zone->AddComponent<TriggerCount>();
  auto* ball = Sphere("Ball", {-3, 0, 0}, 0.5f);
  auto* rb = ball->AddComponent<Rigidbody>();
  rb->set_isKinematic(true);
  auto* a = Box("A", {10, 0, 0}, {1, 1, 1})->AddComponent<Rigidbody>();
  auto* b = Box("B", {10, 2, 0}, {1, 1, 1})->AddComponent<Rigidbody>();
  b->gameObject()->AddComponent<CharacterJoint>()->set_connectedBody(a);
  PhysicsWorld* world = PhysicsWorld::Get();
  // Steps the world directly, so the rest of a frame's work stays out of the allocation count.
  auto pass = [&](int steps) {
    for (int i = 0; i < steps; ++i) {
      // In and out of the zone every 20 steps.
      float x = (i / 20) % 2 ? 0.0f : -3.0f;
      rb->transform()->set_position({x, 0, 0});
      world->FixedStep(DT);
    }
  };
  // Warm-up: the ball enters at steps 20 and 60 and leaves at 40, so both kinds of change have
  // happened before counting starts.
  pass(80);
  ASSERT_GE(count->enters, 2);
  int enters = count->enters;
  g_allocs = 0;
  g_counting = true;
  // Starts with the ball inside from the warm-up, so it leaves at step 0 and enters again at 20,
  // 60, 100, 140 and 180.
  pass(200);
  g_counting = false;
  EXPECT_EQ(g_allocs.load(), 0);
  EXPECT_GT(count->enters, enters) << "the ball kept entering the zone while counted";
  EXPECT_GE(count->exits, enters) << "and leaving it";
}
