// The movement machine's hand-over, the AI transitions' choices and the player's mover
// against real colliders.
#include <cmath>
#include <string>
#include <vector>

#include "character_world.h"
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "game/characters/ai_movers.h"
#include "game/characters/ai_transitions.h"
#include "game/characters/manual_mover.h"
#include "game/characters/mover_fsm.h"

namespace game::testing {
namespace {

using Log = std::vector<std::string>;

// Checks how characters choose and carry out their movement, from hand-made behaviours up to a
// player walking into a wall. Probe and Flag write down calls and questions, so the order inside
// one MoverFSM tick can be read back. The CharacterWorld tests then change roles and carve holes
// in a baked floor, Chase puts questions to the transitions without a machine, and WallWalk drives
// a player through its own runtime with a scripted stick. The joystick override, the weapon picker
// list and Input are static state, so the tests that set them clear them again.
class Probe : public MoveBehaviour {
 public:
  Probe(Character* c, std::string n, Log& l) : MoveBehaviour(c), name(std::move(n)), log(l) {}
  engine::Vector3 GetNextPosition() override { return {}; }
  void Move() override { log.push_back(name + ".move"); }
  void OnStart() override { log.push_back(name + ".start"); }
  void OnExit() override { log.push_back(name + ".exit"); }
  std::string name;
  // Held by reference: several probes write to one list, which gives the order of calls across
  // behaviours. The list must outlive the probes.
  Log& log;
};

// A transition whose answer the test sets from outside, and which counts how often it was asked.
class Flag : public Transition {
 public:
  Flag(CharacterBehaviour* a, CharacterBehaviour* b, bool& v, int& asked) : Transition(a, b), value(v), count(asked) {}
  bool IsConditionFullfilled() override {
    // Counted before answering, so a refusal shows up as well as a success.
    ++count;
    return value;
  }
  // Read at the moment of asking, through the test's own variable, which must outlive the
  // transition.
  bool& value;
  int& count;
};

// Both conditions hold, so only the order of adding decides: the way to B is asked first and
// taken, and the way to C is never asked.
TEST_F(CharacterWorld, FirstTransitionAddedWinsAndTheNewBehaviourMovesInTheSameTick) {
  MakeWorld();
  Character* c = Make("C", {}, Role::Human);
  Log log;
  bool toB = true, toC = true;
  int askedB = 0, askedC = 0;
  std::vector<std::unique_ptr<MoveBehaviour>> set;
  set.push_back(std::make_unique<Probe>(c, "A", log));
  set.push_back(std::make_unique<Probe>(c, "B", log));
  set.push_back(std::make_unique<Probe>(c, "C", log));
  set[0]->AddTransition(std::make_unique<Flag>(set[0].get(), set[1].get(), toB, askedB));
  set[0]->AddTransition(std::make_unique<Flag>(set[0].get(), set[2].get(), toC, askedC));
  // Taken before the set is moved into the machine; the move hands over ownership but leaves the
  // behaviour at the same address.
  MoveBehaviour* b = set[1].get();
  MoverFSM fsm(c, std::move(set));
  fsm.Move();
  // The exact list also shows that A, the first of the set, is active without its start being
  // called, and that it does not move in the tick in which it is left.
  EXPECT_EQ(log, (Log{"A.exit", "B.start", "B.move"}));
  EXPECT_EQ(askedC, 0);  // not reached once the first one held
  EXPECT_EQ(fsm.ActiveMoveBehaviour(), b);
  log.clear();
  fsm.Move();  // B has no transitions: it stays
  EXPECT_EQ(log, (Log{"B.move"}));
}

// With every answer false, each transition is asked exactly once in the tick and A moves without
// any exit or start.
TEST_F(CharacterWorld, NoConditionHoldsTheActiveBehaviourMoves) {
  MakeWorld();
  Character* c = Make("C", {}, Role::Human);
  Log log;
  bool no = false;
  int asked1 = 0, asked2 = 0;
  std::vector<std::unique_ptr<MoveBehaviour>> set;
  set.push_back(std::make_unique<Probe>(c, "A", log));
  set.push_back(std::make_unique<Probe>(c, "B", log));
  set[0]->AddTransition(std::make_unique<Flag>(set[0].get(), set[1].get(), no, asked1));
  set[0]->AddTransition(std::make_unique<Flag>(set[0].get(), set[1].get(), no, asked2));
  MoverFSM fsm(c, std::move(set));
  fsm.Move();
  EXPECT_EQ(log, (Log{"A.move"}));
  EXPECT_EQ(asked1, 1);
  EXPECT_EQ(asked2, 1);
}

// The stick moves a character only when it is the player and its role is the one the level gives
// the player; otherwise the role's AI set is used. Both playing roles are tried, then a plain AI
// zombie.
TEST_F(CharacterWorld, BehaviourSetsFollowRoleAndPlayer) {
  MakeWorld();
  level->playerRole = Role::Human;
  // The cast is unchecked and relies on the mover of these characters being a MoverFSM.
  auto active = [](Character* c) { return static_cast<MoverFSM*>(c->Mover())->ActiveMoveBehaviour(); };
  Character* player = Make("P", {}, Role::Human, true);
  EXPECT_NE(dynamic_cast<ManualMover*>(active(player)), nullptr);
  player->SetRole(Role::Monster);  // turned while playing for the humans: walks by itself
  EXPECT_NE(dynamic_cast<AIPatroller*>(active(player)), nullptr);
  level->playerRole = Role::Monster;
  Character* monsterPlayer = Make("M", {}, Role::Human, true);
  monsterPlayer->SetRole(Role::Monster);
  EXPECT_NE(dynamic_cast<ManualMover*>(active(monsterPlayer)), nullptr);
  Character* ai = Make("Z", {}, Role::Human);
  ai->SetRole(Role::Monster);
  auto* patroller = dynamic_cast<AIPatroller*>(active(ai));
  ASSERT_NE(patroller, nullptr);
  EXPECT_FLOAT_EQ(patroller->RestTime, 1.0f);
  EXPECT_TRUE(patroller->IsRandomRestTime);
  EXPECT_EQ(static_cast<MoverFSM*>(ai->Mover())->MoveBehaviours().size(), 2u);
}

TEST_F(CharacterWorld, APlayerTurnedZombieIsPlacedWhereItsOwnCarvingStood) {
  // The human player carves a hole round itself for the AI to walk round; the agent it gets
  // when it turns must not look for the mesh inside that hole (made wide here, as a hole by a
  // wall is, so nothing of the mesh is within the agent's reach).
  MakeWorld();
  BakeFloor();
  level->playerRole = Role::Human;
  Character* player = Make("P", {3, 0, 3}, Role::Human, true);
  auto* obstacle = player->GetComponent<engine::NavMeshObstacle>();
  ASSERT_NE(obstacle, nullptr);
  // The hole is wider than the 1.5 m searched below, so a sample from its centre finds no mesh.
  obstacle->radius = 2.5f;
  StepSeconds(0.2f);
  engine::NavMeshHit hit;
  // Proves the starting state: without a real hole the rest would pass while testing nothing.
  ASSERT_FALSE(engine::NavMesh::SamplePosition({3, 0, 3}, hit, 1.5f, engine::NavMesh::AllAreas)) << "carved";
  // Capturing starts only now, so warnings from the set-up do not count.
  engine::LogCapture log;
  player->SetRole(Role::Monster);
  EXPECT_FALSE(log.Contains(engine::LogSeverity::Warning, "not close enough")) << log.Lines().size();
  // The character's own obstacle has to be off, or it would go on cutting away the mesh its agent
  // stands on.
  EXPECT_FALSE(obstacle->enabled());
  ASSERT_NE(player->ExistingNavMeshAgent(), nullptr);
  EXPECT_TRUE(player->ExistingNavMeshAgent()->isOnNavMesh());
}

TEST_F(CharacterWorld, ACharacterFreedInsideThePlayersHoleIsPlacedAtItsEdgeWithoutAWarning) {
  // Bitten while the player stands against it, a character gets up inside the hole the
  // player carves round itself (made wide here, as a hole by a wall is: no mesh within the
  // metre an agent being enabled looks round itself, the mesh is 1.5 m off).
  MakeWorld();
  BakeFloor();
  level->playerRole = Role::Human;
  Character* player = Make("P", {3, 0, 3}, Role::Human, true);
  player->GetComponent<engine::NavMeshObstacle>()->radius = 2.5f;
  Character* ai = Make("AI", {-5, 0, -5}, Role::Human);
  StepSeconds(0.2f);
  // Stopped first and then put into the hole by hand; being freed again below is what has to bring
  // it back onto the mesh.
  ai->SetCanMove(false);
  ai->transform()->set_position({4.5f, 0, 3});
  {
    engine::NavMeshHit hit;
    // The character stands 1.5 m from the player and the hole's edge is about 3 m out, so a search
    // of 1.2 m finds nothing.
    ASSERT_FALSE(engine::NavMesh::SamplePosition({4.5f, 0, 3}, hit, 1.2f, engine::NavMesh::AllAreas)) << "carved";
  }
  engine::LogCapture log;
  ai->SetCanMove(true);
  EXPECT_FALSE(log.Contains(engine::LogSeverity::Warning, "not close enough")) << log.Lines().size();
  engine::NavMeshAgent* agent = ai->ExistingNavMeshAgent();
  ASSERT_NE(agent, nullptr);
  EXPECT_TRUE(agent->isOnNavMesh());
  engine::Vector3 off = ai->transform()->position() - engine::Vector3(3, 0, 3);
  off.y = 0;
  // It moved from 1.5 m to about 3 m from the hole's centre, the nearest mesh, and not to some far
  // point of the floor.
  EXPECT_NEAR(off.magnitude(), 3.0f, 0.3f);  // at the hole's edge
}

TEST_F(CharacterWorld, ARevivedPlayerIsNotDraggedByTheAgentOfItsZombieTime) {
  MakeWorld();
  BakeFloor();
  level->playerRole = Role::Human;
  Character* player = Make("P", {3, 0, 3}, Role::Human, true);
  StepSeconds(0.2f);
  player->SetRole(Role::Monster);  // turned: it walks by itself with an agent
  player->SetCanMove(true);
  engine::NavMeshAgent* agent = player->ExistingNavMeshAgent();
  ASSERT_NE(agent, nullptr);
  EXPECT_TRUE(agent->enabled());
  StepSeconds(0.2f);
  // Taken while the agent still walks the character; any later sideways movement is measured from
  // here.
  const engine::Vector3 at = player->transform()->position();
  // Revived as the player: back on the joystick, with its hole carved round it again.
  player->SetRole(Role::Human);
  player->SetCanMove(true);
  StepSeconds(0.5f);
  // An agent left enabled would keep steering the transform against the joystick, which is idle
  // here.
  EXPECT_FALSE(agent->enabled());
  EXPECT_TRUE(player->GetComponent<engine::NavMeshObstacle>()->isCarved());
  engine::Vector3 moved = player->transform()->position() - at;
  moved.y = 0;
  // Half a second without stick input may shift the player by less than 5 cm. Height is left out,
  // since only a sideways drag matters.
  EXPECT_LT(moved.magnitude(), 0.05f) << player->transform()->position().ToString();
}

TEST_F(CharacterWorld, ReplacedMachinesStopListeningForDeaths) {
  MakeWorld();
  // The baseline is taken before the character exists, so subscribers that were already there are
  // not held against it.
  size_t before = Character::OnDie.SubscriberCount();
  Character* c = Make("C", {}, Role::Human);
  // Even steps turn it into a zombie and odd ones back, ending as a human at i = 9. If replaced
  // machines kept their subscriptions, the count would grow with the changes.
  for (int i = 0; i < 10; ++i) c->SetRole(i % 2 ? Role::Human : Role::Monster);
  // One machine's movers at a time: the zombie set has two, the human set two.
  EXPECT_LE(Character::OnDie.SubscriberCount(), before + 2);
}

// ---- chase choices ----

class Chase : public CharacterWorld {
 protected:
  // The zombie stands at the origin, so a human's x is its distance. The two behaviours belong to
  // no machine: they only serve as the ends of the transitions and hold the target.
  void SetUp() override {
    CharacterWorld::SetUp();
    MakeWorld();
    zombie = Make("Zombie", {}, Role::Monster);
    patroller = std::make_unique<AIPatroller>(zombie);
    chaser = std::make_unique<AIChaser>(zombie);
  }
  // Asks a fresh transition each time, so nothing is carried over between questions except the
  // target, which a success leaves in the chaser.
  bool Detect() {
    ChaseTransition t(patroller.get(), chaser.get());
    return t.IsConditionFullfilled();
  }
  // The way back: judges whatever target the chaser holds at that moment.
  bool GiveUp() {
    ChaseOverTransition t(chaser.get(), patroller.get());
    return t.IsConditionFullfilled();
  }
  Character* zombie = nullptr;
  std::unique_ptr<AIPatroller> patroller;
  std::unique_ptr<AIChaser> chaser;
};

// The first human in list order within range is taken. Far at 9 beats Near at 2, while Other at 1
// is passed over because it is a monster.
TEST_F(Chase, EarlierInTheListIsChasedWhateverTheDistance) {
  Character* far = Make("Far", {9, 0, 0}, Role::Human);
  Character* near = Make("Near", {2, 0, 0}, Role::Human);
  Character* other = Make("Other", {1, 0, 0}, Role::Monster);
  // Replaces the level's own list, so that the order is exactly the one under test.
  level->characters = {other, zombie, far, near};
  ASSERT_TRUE(Detect());
  EXPECT_EQ(chaser->Target.Get(), far);
}

// The squared distance must be below 100 minus the squared reduction. A reduction of 6 leaves 100
// - 36 = 64, so the range is 8 and not 4; a reduction of 10 leaves nothing, and even 0.5 is too
// far. The limit itself, 10.0, is already outside.
TEST_F(Chase, DetectionRangeShrinksByTheSquaredReduction) {
  struct Case {
    float distance, reduce;
    bool detected;
  } cases[] = {{9.9f, 0, true}, {10.0f, 0, false}, {7.9f, 6, true}, {8.1f, 6, false}, {0.5f, 10, false}};
  for (const Case& k : cases) {
    Character* h = Make("H", {k.distance, 0, 0}, Role::Human);
    h->GetCollector()->SetResource(CollectibleType::ReduceDetectRange, k.reduce);
    // Humans from earlier cases still exist but are no longer listed, so each case sees only its
    // own.
    level->characters = {zombie, h};
    // A target kept from the case before must not influence this one.
    chaser->Target = nullptr;
    EXPECT_EQ(Detect(), k.detected) << k.distance << " " << k.reduce;
  }
}

// Detection does not look at whether the human lives; the way back does, so the chase ends at the
// next question.
TEST_F(Chase, DeadHumanIsPickedAndDroppedAtOnce) {
  Character* h = Make("H", {3, 0, 0}, Role::Human);
  h->Die(nullptr);
  level->characters = {zombie, h};
  ASSERT_TRUE(Detect());
  EXPECT_EQ(chaser->Target.Get(), h);
  EXPECT_TRUE(GiveUp());
}

TEST_F(Chase, GivesUpWhenTheTargetTurnsOrLeavesHearing) {
  // The zombie's hearing radius is 8 (monster role data).
  Character* h = Make("H", {7, 0, 0}, Role::Human);
  // Set directly, so that detection plays no part in this test.
  chaser->Target = h;
  EXPECT_FALSE(GiveUp());
  // Hearing shrinks by the plain amount, unlike the detection range, where the squares are
  // subtracted.
  h->GetCollector()->SetResource(CollectibleType::ReduceDetectRange, 1.5f);
  EXPECT_TRUE(GiveUp());  // 7 > 8 - 1.5
  h->GetCollector()->SetResource(CollectibleType::ReduceDetectRange, 0);
  // The reduction is back at 0, so distance alone decides: 8.5 is beyond 8.
  h->transform()->set_position({8.5f, 0, 0});
  EXPECT_TRUE(GiveUp());
  // Brought close again, so that only the change of role can end the chase.
  h->transform()->set_position({1, 0, 0});
  h->SetRole(Role::Monster);
  EXPECT_TRUE(GiveUp());
}

TEST_F(CharacterWorld, UnarmedCharacterPicksAWeaponPickerCloserThanTen) {
  MakeWorld();
  Character* c = Make("C", {}, Role::Human);
  AIPatroller patroller(c);
  AIMoveToTarget walker(c);
  FindWeaponPickerTransition t(&patroller, &walker);
  auto* atTen = engine::GameObject::Create("AtTen")->transform();
  atTen->set_position({10, 0, 0});
  auto* closer = engine::GameObject::Create("Closer")->transform();
  closer->set_position({0, 0, 9.99f});
  std::vector<engine::Transform*> pickers{atTen};
  // The lambda refers to the local vector, so pickers added later are seen, and the list must be
  // cleared before the test returns.
  WeaponPickers::list = [&](std::vector<engine::Transform*>& out) { out = pickers; };
  EXPECT_FALSE(t.IsConditionFullfilled());  // waits 0.3..1.5 s first
  // Longer than the longest wait, so the result does not depend on the length drawn.
  StepSeconds(1.6f);
  // A picker at exactly 10 is not closer than 10, and the walker is left without a target.
  EXPECT_FALSE(t.IsConditionFullfilled());
  EXPECT_EQ(walker.Target.Get(), nullptr);
  pickers.push_back(closer);
  StepSeconds(1.6f);
  EXPECT_TRUE(t.IsConditionFullfilled());
  EXPECT_EQ(walker.Target.Get(), closer);
  WeaponPickers::list = nullptr;
}

// ---- the player's mover against colliders ----

class WallWalk : public ::testing::Test {
 protected:
  // The floor's top is at y = 0 and the player's centre at 1, so a controller 2 high stands just
  // on it.
  void SetUp() override {
    Box("Floor", {0, -0.5f, 0}, {40, 1, 40});
    Box("Wall", {0, 1.5f, 5}, {20, 3, 1});  // near face at z = 4.5
    auto* go = engine::GameObject::Create("Player");
    go->transform()->set_position({0, 1, 0});
    std::string error;
    auto controller = engine::AnimatorController::LoadFile(std::string(HH_CONTENT_DIR) + "/anim/character.json", error);
    ASSERT_TRUE(controller) << error;
    animator = go->AddComponent<engine::Animator>();
    animator->set_runtimeAnimatorController(controller);
    auto* cc = go->AddComponent<engine::CharacterController>();
    cc->set_radius(0.5f);
    cc->set_height(2.0f);
    player = go->AddComponent<Character>();
    // The player flag comes before the role, because setting the role picks the behaviours and
    // looks at the flag.
    player->SetPlayer(true);
    player->SetRole(Role::Human);
  }
  // The override is static and would otherwise steer players in later tests.
  void TearDown() override { ManualMover::joystickOverride = {}; }
  static void Box(const char* name, engine::Vector3 at, engine::Vector3 size) {
    auto* go = engine::GameObject::Create(name);
    go->transform()->set_position(at);
    go->AddComponent<engine::BoxCollider>()->set_size(size);
  }
  // No level runs here, so each frame steps the engine and then calls the role action by hand. A
  // time of DT gives exactly one frame.
  void Walk(engine::Vector2 stick, float seconds) {
    ManualMover::joystickOverride = stick;
    for (float t = 0; t < seconds; t += DT) {
      rt.Step(DT);
      player->DoRoleAction();
      // Checked every frame, so a brief push into the wall is noticed even if the player is back
      // out at the end.
      maxZ = std::max(maxZ, player->transform()->position().z);
    }
  }
  static constexpr float DT = 1.0f / 60.0f;
  engine::Runtime rt;
  Character* player = nullptr;
  engine::Animator* animator = nullptr;
  float maxZ = -1e9f;
};

TEST_F(WallWalk, StopsAtTheWallAndSlidesAlongIt) {
  Walk({0, 1}, 2.0f);  // 10 units/s: far enough to pass the wall five times over
  engine::Vector3 p = player->transform()->position();
  EXPECT_GT(p.z, 3.8f);
  // The wall's face at 4.5 less the radius of 0.5 puts the centre at 4.0; the limit leaves 5 cm
  // for inaccuracy.
  EXPECT_LT(maxZ, 4.05f);
  EXPECT_NEAR(p.x, 0.0f, 0.05f);
  EXPECT_TRUE(player->Animator().GetBool(CharacterAction::Run));
  EXPECT_TRUE(animator->GetBool("Run"));  // reaches the model's animator
  // The wall takes the forward part of the diagonal and leaves the sideways part: about 7 units in
  // a second at 10 units/s.
  Walk({1, 1}, 1.0f);
  p = player->transform()->position();
  EXPECT_GT(p.x, 4.0f);  // slid sideways
  EXPECT_LT(maxZ, 4.05f);
  EXPECT_GT(p.y, 0.5f);  // still on the floor
  Walk({0, 0}, 0.1f);
  EXPECT_FALSE(player->Animator().GetBool(CharacterAction::Run));
  EXPECT_FALSE(animator->GetBool("Run"));
}

TEST_F(WallWalk, LookNeverLeavesThePitchLimits) {
  auto* mover = dynamic_cast<ManualMover*>(static_cast<MoverFSM*>(player->Mover())->ActiveMoveBehaviour());
  ASSERT_NE(mover, nullptr);
  // By the scale of 4.5 degrees for 72 pixels, 1000 pixels would be 62.5 degrees, well past the
  // upper limit. The next feed overshoots the lower one in the same way.
  ManualMover::FeedLook({0, 1000});
  Walk({0, 0}, DT);
  EXPECT_FLOAT_EQ(mover->rotationY, 20.0f);
  ManualMover::FeedLook({0, -5000});
  Walk({0, 0}, DT);
  EXPECT_FLOAT_EQ(mover->rotationY, -90.0f);
}

TEST_F(WallWalk, ADragAcrossTheWindowTurnsTheViewHalfWayRound) {
  auto* mover = dynamic_cast<ManualMover*>(static_cast<MoverFSM*>(player->Mover())->ActiveMoveBehaviour());
  ASSERT_NE(mover, nullptr);
  struct Case {
    const char* what;
    engine::Vector2 pixels;
    float yaw, pitch;  ///< degrees turned
  };
  // Headless: the default 1280 × 720 frame.
  const Case cases[] = {
      {"one pixel", {1, 0}, 180.0f / 1280.0f, 0},
      {"across the width", {1280, 0}, 180.0f, 0},
      {"half the width back", {-640, 0}, -90.0f, 0},
      {"a tenth of the height up", {0, 72}, 0, 4.5f},
  };
  float now = 0;
  for (const Case& c : cases) {
    // A mouse drag in the window and a scripted look alike reach the mover through Input.
    for (bool mouse : {true, false}) {
      // Turns are measured as differences, because the angles carry over from case to case.
      float yaw = mover->rotationX, pitch = mover->rotationY;
      if (mouse) {
        engine::Input::FeedMousePosition({300, 300});
        // The button goes down in a frame of its own at a known position, so the next frame's
        // movement is exactly the case's pixels.
        engine::Input::FeedMouseButton(1, true);
        engine::Input::NewFrame(now += DT);
        engine::Input::FeedMousePosition(engine::Vector2{300, 300} + c.pixels);
      } else {
        engine::Input::FeedLook(c.pixels);
      }
      engine::Input::NewFrame(now += DT);
      Walk({0, 0}, DT);
      // Released again, so that the jump back to the start position in a later case is not taken
      // for a drag.
      engine::Input::FeedMouseButton(1, false);
      engine::Input::NewFrame(now += DT);
      // Brings the difference into -180 to 180 degrees, whatever full turns the stored yaw has
      // gone through.
      float turned = std::remainder(mover->rotationX - yaw, 360.0f);
      EXPECT_NEAR(std::fabs(turned), std::fabs(c.yaw), 1e-3f) << c.what << (mouse ? " (mouse)" : " (script)");
      // Half a turn left and half a turn right are the same view, so the sign means nothing at 180
      // degrees and only the size is compared.
      if (c.yaw != 180.0f) {
        EXPECT_NEAR(turned, c.yaw, 1e-3f) << c.what;
      }
      // The upward case runs twice, by mouse and by script, adding 9 degrees in all, which has to
      // fit below the pitch limit of 20.
      EXPECT_NEAR(mover->rotationY - pitch, c.pitch, 1e-3f) << c.what;
    }
  }
  engine::Input::Reset();
}

}  // namespace
}  // namespace game::testing
