// Agents on the crowd, carving obstacles, determinism.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <cmath>
#include <vector>

#include <DetourNavMesh.h>

#include "engine/core/log.h"
#include "nav_test_support.h"

using namespace engine;
using namespace navtest;

namespace {

class AgentLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    AddFloor();
    AddWall();
    ASSERT_TRUE(NavMeshSystem::Get()->Bake());
  }
  Runtime rt;
};

bool InsideWall(Vector3 p) { return std::fabs(p.x) < 0.3f && std::fabs(p.z) < 7.0f; }
// Ground-plane distance: the mesh surface sits up to a voxel above the floor.
float FlatDistance(Vector3 a, Vector3 b) { return Vector3(a.x - b.x, 0, a.z - b.z).magnitude(); }

TEST_F(AgentLevel, AgentReachesAPointBehindTheWallAndKnowsTheDistanceAtOnce) {
  NavMeshAgent* a = SpawnAgent({-5, 0, 0});
  ASSERT_TRUE(a->isOnNavMesh());
  EXPECT_FLOAT_EQ(a->remainingDistance(), 0.0f);  // no path yet
  const Vector3 target{5, 0, 0};
  ASSERT_TRUE(a->SetDestination(target));
  // Same frame: the path is known and its length is the walk round the wall.
  EXPECT_FALSE(a->pathPending());
  EXPECT_TRUE(a->hasPath());
  EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathComplete);
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, target, NavMesh::AllAreas, path));
  EXPECT_NEAR(a->remainingDistance(), path.Length(), 0.3f);
  EXPECT_GT(a->remainingDistance(), 10.0f + 5.0f);
  EXPECT_NEAR(a->destination().x, 5.0f, 0.05f);

  float last = a->remainingDistance();
  bool shrank = true, entered = false;
  for (int i = 0; i < 60 * 12 && a->remainingDistance() > 0; ++i) {
    rt.Step(1.0f / 60);
    entered |= InsideWall(a->transform()->position());
    shrank &= a->remainingDistance() <= last + 0.05f;
    last = a->remainingDistance();
  }
  EXPECT_FALSE(entered);
  EXPECT_TRUE(shrank);
  EXPECT_FLOAT_EQ(a->remainingDistance(), 0.0f);
  EXPECT_LT(FlatDistance(a->transform()->position(), target), 0.1f);
  // At rest once there.
  rt.Step(1.0f / 60);
  EXPECT_LT(a->velocity().magnitude(), 0.01f);
}

// A chaser asks for its moving target every frame: a small move of the target moves the
// path's end without a new search, the distance left is right in the same frame, and the
// agent still gets there; a move that jumps the wall is searched again.
TEST_F(AgentLevel, AFollowedTargetMovesThePathEndAndSearchesOnlyWhenItMustGo) {
  NavMeshSystem* nav = NavMeshSystem::Get();
  NavMeshAgent* a = SpawnAgent({-5, 0, 0});
  Vector3 target{5, 0, 4};
  ASSERT_TRUE(a->SetDestination(target));
  const int searches = nav->pathSearchCount();
  ASSERT_GT(searches, 0);
  bool reached = false;
  for (int i = 0; i < 60 * 12 && !reached; ++i) {
    // The target drifts along the far side, a few centimetres a frame.
    target = {5, 0, 4.0f - 0.02f * static_cast<float>(std::min(i, 200))};
    ASSERT_TRUE(a->SetDestination(target));
    ASSERT_NEAR(a->destination().x, target.x, 0.05f);
    ASSERT_NEAR(a->destination().z, target.z, 0.05f);
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath(a->transform()->position(), target, NavMesh::AllAreas, path));
    ASSERT_NEAR(a->remainingDistance(), path.Length(), 0.3f) << "frame " << i;
    rt.Step(1.0f / 60);
    reached = FlatDistance(a->transform()->position(), target) < 0.2f;
  }
  EXPECT_TRUE(reached);
  EXPECT_LT(nav->pathSearchCount() - searches, 20) << "a drifting target needs few searches";

  // Across the wall: a jump no slide along the floor can make is planned afresh.
  const int before = nav->pathSearchCount();
  ASSERT_TRUE(a->SetDestination({-5, 0, 0}));
  EXPECT_EQ(nav->pathSearchCount(), before + 1);
  NavMeshPath back;
  ASSERT_TRUE(NavMesh::CalculatePath(a->transform()->position(), {-5, 0, 0}, NavMesh::AllAreas, back));
  EXPECT_NEAR(a->remainingDistance(), back.Length(), 0.3f);
  EXPECT_TRUE(RunUntilNear(rt, a, {-5, 0, 0}, 12));
}

TEST_F(AgentLevel, AgentMovesAtItsSpeedAndFacesWhereItGoes) {
  NavMeshAgent* a = SpawnAgent({-5, 0, -9});
  a->speed = 2.0f;
  a->acceleration = 100.0f;
  ASSERT_TRUE(a->SetDestination({5, 0, -9}));
  rt.Run(1.0f);
  Vector3 p = a->transform()->position();
  EXPECT_NEAR(p.x, -3.0f, 0.25f);  // about 2 m in one second
  EXPECT_NEAR(a->velocity().magnitude(), 2.0f, 0.05f);
  EXPECT_NEAR(a->desiredVelocity().x, 2.0f, 0.1f);
  EXPECT_GT(Vector3::Dot(a->transform()->forward(), Vector3::right()), 0.95f);
  EXPECT_EQ(a->nextPosition(), p);
}

TEST_F(AgentLevel, StoppingDistanceEndsTheWalkEarly) {
  NavMeshAgent* a = SpawnAgent({-5, 0, -9});
  a->stoppingDistance = 2.0f;
  ASSERT_TRUE(a->SetDestination({5, 0, -9}));
  rt.Run(6.0f);
  EXPECT_LE(a->remainingDistance(), 2.0f);
  EXPECT_GT(a->remainingDistance(), 1.5f);
  EXPECT_TRUE(a->hasPath());
  EXPECT_LT(a->velocity().magnitude(), 0.01f);
}

TEST_F(AgentLevel, IsStoppedHaltsButKeepsThePath) {
  NavMeshAgent* a = SpawnAgent({-5, 0, 0});
  ASSERT_TRUE(a->SetDestination({5, 0, 0}));
  rt.Run(0.5f);
  a->set_isStopped(true);
  const Vector3 held = a->transform()->position();
  const float left = a->remainingDistance();
  rt.Run(1.0f);
  EXPECT_LT(Vector3::Distance(a->transform()->position(), held), 1e-3f);
  EXPECT_TRUE(a->hasPath());
  EXPECT_TRUE(a->isStopped());
  EXPECT_NEAR(a->remainingDistance(), left, 1e-3f);
  a->set_isStopped(false);
  rt.Run(1.0f);
  EXPECT_LT(a->remainingDistance(), left - 1.0f);

  a->ResetPath();
  EXPECT_FALSE(a->hasPath());
  EXPECT_FLOAT_EQ(a->remainingDistance(), 0.0f);
}

TEST_F(AgentLevel, WarpMovesTheAgentAndDropsThePath) {
  NavMeshAgent* a = SpawnAgent({-5, 0, 0});
  ASSERT_TRUE(a->SetDestination({5, 0, 0}));
  ASSERT_TRUE(a->Warp({6, 0.4f, 6}));
  EXPECT_LT(Vector3::Distance(a->transform()->position(), {6, 0, 6}), 0.15f);
  EXPECT_TRUE(a->isOnNavMesh());
  EXPECT_FALSE(a->hasPath());
  rt.Run(0.5f);
  EXPECT_LT(Vector3::Distance(a->transform()->position(), {6, 0, 6}), 0.15f);

  LogCapture log;
  EXPECT_FALSE(a->Warp({60, 0, 60}));
  EXPECT_EQ(log.Count(LogSeverity::Warning), 1);
  EXPECT_TRUE(a->isOnNavMesh());  // stays where it was
}

TEST_F(AgentLevel, MovingTheTransformTakesTheAgentAlongItsPath) {
  NavMeshAgent* a = SpawnAgent({-5, 0, -9});
  ASSERT_TRUE(a->SetDestination({5, 0, -9}));
  a->transform()->set_position({2, 0, -9});
  rt.Step(1.0f / 60);
  EXPECT_GT(a->transform()->position().x, 1.9f);
  EXPECT_TRUE(a->hasPath());
  EXPECT_LT(a->remainingDistance(), 3.1f);
}

TEST_F(AgentLevel, DisabledAgentsLeaveTheCrowd) {
  NavMeshAgent* a = SpawnAgent({-5, 0, 0});
  auto* sys = NavMeshSystem::Get();
  EXPECT_EQ(sys->agentsInCrowd(), 1);
  a->set_enabled(false);
  EXPECT_EQ(sys->agentsInCrowd(), 0);
  EXPECT_FALSE(a->isOnNavMesh());
  EXPECT_EQ(a->remainingDistance(), Mathf::Infinity);
  EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathInvalid);
  {
    LogCapture log;
    EXPECT_FALSE(a->SetDestination({5, 0, 0}));
    EXPECT_FALSE(a->Warp({3, 0, 3}));
  }
  a->set_enabled(true);
  EXPECT_TRUE(a->isOnNavMesh());
  EXPECT_TRUE(a->SetDestination({5, 0, 0}));
  Object::Destroy(a->gameObject());
  rt.Step(1.0f / 60);
  EXPECT_EQ(sys->agentsInCrowd(), 0);
}

TEST_F(AgentLevel, AgentsOffTheMeshSayWhy) {
  LogCapture log;
  NavMeshAgent* a = SpawnAgent({40, 0, 40}, "Lost");
  EXPECT_FALSE(a->isOnNavMesh());
  EXPECT_TRUE(log.Contains(LogSeverity::Warning, "NavMeshAgent on Lost: not close enough to the navigation mesh to be placed"));
  EXPECT_FALSE(a->SetDestination({0, 0, 0}));
  EXPECT_EQ(a->remainingDistance(), Mathf::Infinity);
  // A target with no mesh near it is refused; the agent keeps its path.
  NavMeshAgent* b = SpawnAgent({-5, 0, 0});
  ASSERT_TRUE(b->SetDestination({-5, 0, 5}));
  EXPECT_FALSE(b->SetDestination({-5, 0, 50}));
  EXPECT_NEAR(b->destination().z, 5.0f, 0.05f);
}

TEST_F(AgentLevel, UnreachableDestinationGivesAPartialPath) {
  // An island the agent cannot reach: the nearest reachable point is the end.
  AddBox("Island", {0, -0.5f, 16}, {4, 1, 4}, true);
  ASSERT_TRUE(NavMeshSystem::Get()->Bake());
  NavMeshAgent* a = SpawnAgent({-5, 0, 0});
  ASSERT_TRUE(a->SetDestination({0, 0, 16}));
  EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathPartial);
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {0, 0, 16}, NavMesh::AllAreas, path));
  EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
  EXPECT_LT(path.corners.back().z, 10.0f);
}

// A goal out of reach that drifts a little (a pet's owner by a crate top) keeps the partial
// path it has; its end follows the goal along its last polygon, never a longer way than a
// fresh search's, and the agent ends at least as near the goal as a fresh search would take it.
TEST_F(AgentLevel, ADriftingGoalOutOfReachKeepsItsPartialPath) {
  AddBox("Island", {0, -0.5f, 16}, {4, 1, 4}, true);
  ASSERT_TRUE(NavMeshSystem::Get()->Bake());
  NavMeshSystem* nav = NavMeshSystem::Get();
  NavMeshAgent* a = SpawnAgent({-5, 0, 5});
  Vector3 goal{-1.5f, 0, 16};
  ASSERT_TRUE(a->SetDestination(goal));
  const int searches = nav->pathSearchCount();
  for (int i = 0; i < 60 * 6; ++i) {
    goal.x = std::min(1.5f, -1.5f + 0.01f * static_cast<float>(i));
    ASSERT_TRUE(a->SetDestination(goal));
    ASSERT_EQ(a->pathStatus(), NavMeshPathStatus::PathPartial);
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath(a->transform()->position(), goal, NavMesh::AllAreas, path));
    ASSERT_EQ(path.status, NavMeshPathStatus::PathPartial);
    ASSERT_LE(a->remainingDistance(), path.Length() + 0.3f) << "frame " << i;
    ASSERT_GT(a->remainingDistance(), 0.0f) << "frame " << i;
    rt.Step(1.0f / 60);
  }
  EXPECT_LT(nav->pathSearchCount() - searches, 20) << "3 m of drift";
  rt.Run(2.0f);
  NavMeshPath fresh;
  ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 5}, goal, NavMesh::AllAreas, fresh));
  EXPECT_LE(FlatDistance(a->transform()->position(), goal), FlatDistance(fresh.corners.back(), goal) + 0.1f);
  EXPECT_GT(a->transform()->position().z, 9.0f);  // at the floor's edge
  // A jump of more than half a metre is searched again.
  const int before = nav->pathSearchCount();
  ASSERT_TRUE(a->SetDestination({-1.5f, 0, 16}));
  EXPECT_EQ(nav->pathSearchCount(), before + 1);
}

TEST_F(AgentLevel, VelocityAndMoveOverrideSteering) {
  NavMeshAgent* a = SpawnAgent({-5, 0, -3});
  a->set_velocity({0, 0, -3});
  rt.Step(0.1f);
  EXPECT_NEAR(a->transform()->position().z, -3.3f, 0.02f);
  a->Move({2, 0, 0});
  EXPECT_NEAR(a->transform()->position().x, -3.0f, 0.02f);
  // Move stays on the mesh: the wall stops it.
  a->Move({10, 0, 0});
  EXPECT_LT(a->transform()->position().x, -0.7f);
}

TEST_F(AgentLevel, CrowdGrowsPastItsFirstCapacity) {
  auto* sys = NavMeshSystem::Get();
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 300; ++i) {
    NavMeshAgent* a = SpawnAgent({-9.0f + (i % 15) * 0.55f, 0, -9.0f + (i / 15) * 0.9f});
    a->radius = 0.2f;
    agents.push_back(a);
  }
  EXPECT_EQ(sys->agentsInCrowd(), 300);
  EXPECT_GE(sys->crowdCapacity(), 300);
  // Agents moved into the bigger crowd keep their destinations.
  for (NavMeshAgent* a : agents) ASSERT_TRUE(a->isOnNavMesh());
  ASSERT_TRUE(agents[0]->SetDestination({8, 0, 8}));
  for (int i = 0; i < 300; ++i) SpawnAgent({5, 0, 5})->set_enabled(false);
  EXPECT_TRUE(agents[0]->hasPath());
}

TEST_F(AgentLevel, RebakingKeepsAgentsGoing) {
  NavMeshAgent* a = SpawnAgent({-5, 0, 0});
  ASSERT_TRUE(a->SetDestination({5, 0, 0}));
  rt.Run(0.5f);
  NavMeshBuildSettings s;
  s.cellSize = 0.25f;
  NavMeshSystem::Get()->SetBuildSettings(s);
  ASSERT_TRUE(NavMeshSystem::Get()->Bake());
  EXPECT_TRUE(a->isOnNavMesh());
  EXPECT_TRUE(a->hasPath());
  EXPECT_TRUE(RunUntilNear(rt, a, {5, 0, 0}, 12.0f));
}

TEST_F(AgentLevel, AnAgentTheNextMeshDoesNotReachWaitsQuietlyForItsWarp) {
  NavMeshAgent* a = SpawnAgent({-5, 0, 0}, "Kept");
  ASSERT_TRUE(a->isOnNavMesh());
  // The next level's ground lies elsewhere.
  for (auto* src : rt.FindObjectsOfType<NavMeshSource>()) Object::Destroy(src->gameObject());
  rt.Step(0.02f);
  AddFloor({100, 0, 100}, 10);
  LogCapture log;
  ASSERT_TRUE(NavMeshSystem::Get()->Bake());
  EXPECT_FALSE(a->isOnNavMesh());
  EXPECT_FALSE(log.Contains(LogSeverity::Warning, "NavMeshAgent on Kept"));
  EXPECT_TRUE(a->Warp({100, 0, 100}));
  EXPECT_TRUE(a->isOnNavMesh());
}

// ---- obstacles ----

class OpenLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    AddFloor();
    ASSERT_TRUE(NavMeshSystem::Get()->Bake());
  }
  float PathLength() {
    NavMeshPath path;
    if (!NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, path) ||
        path.status != NavMeshPathStatus::PathComplete)
      return -1;
    return path.Length();
  }
  Runtime rt;
};

TEST_F(OpenLevel, CarvingObstaclesChangeThePathWhileEnabled) {
  EXPECT_NEAR(PathLength(), 10.0f, 0.05f);
  GameObject* go = GameObject::Create("Crate");
  go->transform()->set_position({0, 1, 0});
  auto* ob = go->AddComponent<NavMeshObstacle>();
  ob->shape = NavMeshObstacleShape::Box;
  ob->size = {1, 2, 8};
  EXPECT_GT(PathLength(), 11.0f);  // at once, no frame needed
  EXPECT_TRUE(ob->isCarved());
  NavMeshHit hit;
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.4f, NavMesh::AllAreas));

  ob->set_enabled(false);
  EXPECT_FALSE(ob->isCarved());
  EXPECT_NEAR(PathLength(), 10.0f, 0.05f);

  ob->set_enabled(true);
  ob->carving = false;  // noticed in the frame update
  rt.Step(1.0f / 60);
  EXPECT_FALSE(ob->isCarved());
  EXPECT_NEAR(PathLength(), 10.0f, 0.05f);
}

TEST_F(OpenLevel, CapsuleObstaclesCarveACircleAndFollowMoves) {
  GameObject* go = GameObject::Create("Pillar");
  go->transform()->set_position({0, 1, 0});
  auto* ob = go->AddComponent<NavMeshObstacle>();
  ob->radius = 1.0f;
  NavMeshHit hit;
  // Carved with the agent radius round it, as walls are: 1 + 0.5 m.
  EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, hit, 1.3f, NavMesh::AllAreas));
  ASSERT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 3.0f, NavMesh::AllAreas));
  EXPECT_NEAR(Vector3(hit.position.x, 0, hit.position.z).magnitude(), 1.5f, 0.25f);
  EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 2.2f}, hit, 0.3f, NavMesh::AllAreas));
  go->transform()->set_position({5, 1, 5});
  rt.Step(1.0f / 60);
  EXPECT_TRUE(NavMesh::SamplePosition({0, 0, 0}, hit, 0.3f, NavMesh::AllAreas));
  EXPECT_FALSE(NavMesh::SamplePosition({5, 0, 5}, hit, 1.3f, NavMesh::AllAreas));
  Object::Destroy(go);
  rt.Step(1.0f / 60);
  EXPECT_TRUE(NavMesh::SamplePosition({5, 0, 5}, hit, 0.3f, NavMesh::AllAreas));
}

// A running obstacle re-cuts the mesh only each threshold it covers (each twice the threshold
// when cut ahead), and its hole still reaches round it by the rest of its radius: behind it
// by up to the threshold, or either way by up to the threshold when cut ahead.
TEST_F(OpenLevel, ARunningObstacleRecutsOncePerThreshold) {
  NavMeshSystem* nav = NavMeshSystem::Get();
  struct Case {
    float threshold;
    bool ahead;
  };
  for (Case c : {Case{0.5f, false}, Case{0.25f, true}}) {
    SCOPED_TRACE(c.ahead);
    GameObject* go = GameObject::Create("Runner");
    go->transform()->set_position({-5, 1, 0});
    auto* ob = go->AddComponent<NavMeshObstacle>();
    ob->radius = 1.0f;
    ob->carvingMoveThreshold = c.threshold;
    ob->carvingLead = c.ahead ? c.threshold : 0.0f;
    rt.Step(1.0f / 60);
    const int start = nav->carveCount();
    NavMeshHit hit;
    float x = -5;
    for (int i = 0; i < 60; ++i) {  // 6 m at 6 m/s
      x += 0.1f;
      go->transform()->set_position({x, 1, 0});
      rt.Step(1.0f / 60);
      // The hole is 1 + 0.5 m.
      ASSERT_FALSE(NavMesh::SamplePosition({x, 0, 0}, hit, 0.9f, NavMesh::AllAreas)) << "x " << x;
      if (c.ahead && i > 0) {
        ASSERT_FALSE(NavMesh::SamplePosition({x + 1.15f, 0, 0}, hit, 0.05f, NavMesh::AllAreas)) << "ahead, x " << x;
        ASSERT_FALSE(NavMesh::SamplePosition({x - 1.15f, 0, 0}, hit, 0.05f, NavMesh::AllAreas)) << "behind, x " << x;
      }
    }
    // A re-cut is a removal and an addition: about 6 / 0.5 of them, where every 0.1 m made 60.
    const int carves = nav->carveCount() - start;
    EXPECT_GE(carves, 2 * 9);
    EXPECT_LE(carves, 2 * 13);
    Object::Destroy(go);
    rt.Step(1.0f / 60);
  }
}

// A hole left behind by less than the threshold is re-cut where the obstacle stands once it
// has stood still long enough; without a time to stationary it stays where it was.
TEST_F(OpenLevel, AnObstacleThatComesToRestIsRecutWhereItStands) {
  NavMeshSystem* nav = NavMeshSystem::Get();
  for (float settle : {0.5f, 0.0f}) {
    SCOPED_TRACE(settle);
    GameObject* go = GameObject::Create("Walker");
    go->transform()->set_position({0, 1, 0});
    auto* ob = go->AddComponent<NavMeshObstacle>();
    ob->radius = 1.0f;
    ob->carvingMoveThreshold = 0.5f;
    ob->carvingTimeToStationary = settle;
    rt.Step(1.0f / 60);
    ASSERT_TRUE(ob->isCarved());
    const int start = nav->carveCount();
    for (int i = 1; i <= 9; ++i) {  // 0.45 m, under the threshold
      go->transform()->set_position({0.05f * static_cast<float>(i), 1, 0});
      rt.Step(1.0f / 60);
    }
    const Vector3 rest{0.45f, 0, 0};
    // Nearest mesh from where it stands: 1.5 m off when the hole is round it, 1.05 m when the
    // hole is still round the old place.
    auto edge = [&] {
      NavMeshHit hit;
      return NavMesh::SamplePosition(rest, hit, 3.0f, NavMesh::AllAreas) ? hit.distance : -1.0f;
    };
    rt.Run(0.2f);
    EXPECT_NEAR(edge(), 1.05f, 0.2f);
    EXPECT_EQ(nav->carveCount(), start);
    rt.Run(0.5f);
    EXPECT_NEAR(edge(), settle > 0 ? 1.5f : 1.05f, 0.2f);
    EXPECT_EQ(nav->carveCount(), start + (settle > 0 ? 2 : 0));
    // At rest, nothing more.
    rt.Run(1.0f);
    EXPECT_EQ(nav->carveCount(), start + (settle > 0 ? 2 : 0));
    Object::Destroy(go);
    rt.Step(1.0f / 60);
  }
}

TEST_F(OpenLevel, TurnedBoxObstaclesCarveTheirOwnFootprint) {
  // A long box turned 45°: +z toward +x, so it covers (2, 2) and not (2, -2).
  GameObject* go = GameObject::Create("Beam");
  go->transform()->set_position({0, 1, 0});
  go->transform()->set_eulerAngles({0, 45, 0});
  auto* ob = go->AddComponent<NavMeshObstacle>();
  ob->shape = NavMeshObstacleShape::Box;
  ob->size = {0.5f, 2, 10};
  NavMeshHit hit;
  EXPECT_FALSE(NavMesh::SamplePosition({2, 0, 2}, hit, 0.4f, NavMesh::AllAreas));
  EXPECT_TRUE(NavMesh::SamplePosition({2, 0, -2}, hit, 0.3f, NavMesh::AllAreas));
}

TEST_F(OpenLevel, AgentWalksAroundAnObstacleThatAppears) {
  NavMeshAgent* a = SpawnAgent({-5, 0, 0});
  ASSERT_TRUE(a->SetDestination({5, 0, 0}));
  EXPECT_NEAR(a->remainingDistance(), 10.0f, 0.1f);
  rt.Run(0.5f);
  GameObject* go = GameObject::Create("Door");
  go->transform()->set_position({0, 1, 0});
  auto* ob = go->AddComponent<NavMeshObstacle>();
  ob->shape = NavMeshObstacleShape::Box;
  ob->size = {1, 2, 10};
  bool touched = false;
  for (int i = 0; i < 60 * 15; ++i) {
    rt.Step(1.0f / 60);
    Vector3 p = a->transform()->position();
    touched |= std::fabs(p.x) < 0.5f && std::fabs(p.z) < 5.0f;
    if (FlatDistance(p, {5, 0, 0}) < 0.1f) break;
  }
  EXPECT_FALSE(touched);
  EXPECT_LT(FlatDistance(a->transform()->position(), {5, 0, 0}), 0.1f);
}

// ---- determinism ----

std::vector<Vector3> RunCrowdScene() {
  Runtime rt;
  AddFloor();
  AddWall();
  NavMeshSystem::Get()->Bake();
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 6; ++i) {
    agents.push_back(SpawnAgent({-6.0f, 0, -5.0f + 2.0f * i}));
    agents.push_back(SpawnAgent({6.0f, 0, -5.0f + 2.0f * i}));
  }
  for (size_t i = 0; i < agents.size(); ++i) agents[i]->SetDestination(i % 2 ? Vector3(-6, 0, 0) : Vector3(6, 0, 0));
  rt.Run(4.0f);
  std::vector<Vector3> out;
  for (auto* a : agents) out.push_back(a->transform()->position());
  return out;
}

// Agents without avoidance keep only the polygon they stand on as their boundary (the walls
// round them serve avoidance alone): every step is the one the crowd's own gathering gives,
// through a crowd that crosses and pushes through the gap beside the wall.
TEST(NavBoundaries, AgentsWithoutAvoidanceStepAsWithTheirWallsGathered) {
  auto run = [](bool small) {
    Runtime rt;
    AddFloor();
    AddWall();
    NavMeshSystem::Get()->Bake();
    NavMeshSystem::Get()->SetSmallBoundaries(small);
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 8; ++i) {
      agents.push_back(SpawnAgent({-6.0f, 0, -7.5f - 0.6f * static_cast<float>(i % 2) + 0.3f * i}));
      agents.push_back(SpawnAgent({6.0f, 0, -7.5f + 0.3f * i}));
    }
    for (size_t i = 0; i < agents.size(); ++i) {
      agents[i]->obstacleAvoidanceType = ObstacleAvoidanceType::None;
      agents[i]->SetDestination(i % 2 ? Vector3(-6, 0, -8) : Vector3(6, 0, -8));
    }
    std::vector<Vector3> track;
    for (int f = 0; f < 60 * 10; ++f) {
      rt.Step(1.0f / 60);
      for (auto* a : agents) track.push_back(a->transform()->position());
    }
    return track;
  };
  const std::vector<Vector3> small = run(true), gathered = run(false);
  ASSERT_EQ(small.size(), gathered.size());
  for (size_t i = 0; i < small.size(); ++i) ASSERT_EQ(small[i], gathered[i]) << "step " << i / 16 << " agent " << i % 16;
  // They did cross, pushing past each other in the gap.
  int crossed = 0;
  for (size_t i = 0; i < 16; ++i) crossed += (small[small.size() - 16 + i].x > 0) == (i % 2 == 0);
  EXPECT_GE(crossed, 12);
}

// Destinations over the polygon an agent already heads for, and ones asked for again, are
// snapped without Detour's nearest-polygon search: chasers asking every frame for points beside
// a runner that carves its hole, or holding one point while the hole is re-cut beside it,
// across a raised step, beside the wall, off the mesh (inside the wall, high above the floor)
// and on the mesh's polygon corners and edges steer exactly as with every destination
// searched, on the same snapped destinations, and the search runs for few of them.
TEST(NavSnaps, DestinationsInTheTargetPolygonSnapAsTheNearestSearchDoes) {
  struct Run {
    std::vector<Vector3> track;
    int nearest = 0, asked = 0;
  };
  auto run = [](bool snapInTarget) {
    Runtime rt;
    AddFloor();
    AddWall();
    AddBox("Step", {5, 0.15f, 5}, {4, 0.3f, 4}, true);
    NavMeshSystem* nav = NavMeshSystem::Get();
    nav->Bake();
    nav->SetSnapInTarget(snapInTarget);
    GameObject* runner = GameObject::Create("Runner");
    runner->transform()->set_position({-6, 1, -8});
    auto* hole = runner->AddComponent<NavMeshObstacle>();
    hole->radius = 0.6f;
    hole->carvingMoveThreshold = 0.3f;
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 6; ++i) {
      agents.push_back(SpawnAgent({-7.0f + 1.2f * static_cast<float>(i), 0, 6.0f - 0.5f * static_cast<float>(i)}));
      if (i % 2) agents.back()->obstacleAvoidanceType = ObstacleAvoidanceType::None;
    }
    Run out;
    const int nearest0 = nav->nearestSearchCount();
    std::vector<Vector3> held(agents.size());
    for (int f = 0; f < 60 * 8; ++f) {
      // The runner goes round the wall's end, over the step and back.
      const float t = static_cast<float>(f) / 60.0f;
      const Vector3 at{-6.0f + 12.0f * std::sin(t * 0.4f), 1, -8.0f + 13.0f * std::fabs(std::sin(t * 0.25f))};
      runner->transform()->set_position(at);
      for (size_t i = 0; i < agents.size(); ++i) {
        const float side = 1.5f * static_cast<float>(i % 3) - 1.5f;
        Vector3 goal = at + Vector3(side, -1, 1.2f);
        // Some hold one point for a second at a time, as a chaser of a target standing still
        // does, while the runner's hole is re-cut beside it.
        if (i >= 3 && f % 60 == 0) held[i] = goal + Vector3(0.0f, 0.0f, i == 5 ? 2.5f : 0.0f);
        if (i >= 3 && (f / 60) % 2 == 0) goal = held[i];
        if (f % 97 == static_cast<int>(i)) goal = {0, 1, 2};      // inside the wall
        if (f % 89 == static_cast<int>(i)) goal = at + Vector3(0, 3, 0);  // above the floor
        agents[i]->SetDestination(goal);
        ++out.asked;
        out.track.push_back(agents[i]->destination());
        out.track.push_back({agents[i]->remainingDistance(), 0, 0});
      }
      rt.Step(1.0f / 60);
      for (auto* a : agents) out.track.push_back(a->transform()->position());
    }
    // Points on polygon corners and shared edges, asked for by an agent heading into that very
    // polygon: such a point is over the neighbour as well, and which one the search keeps is
    // its own order.
    const dtNavMesh* mesh = nav->detourNavMesh();
    NavMeshAgent* probe = agents.front();
    for (int ti = 0; ti < mesh->getMaxTiles(); ++ti) {
      const dtMeshTile* tile = mesh->getTile(ti);
      if (!tile || !tile->header) continue;
      for (int pi = 0; pi < tile->header->polyCount; ++pi) {
        const dtPoly& poly = tile->polys[pi];
        Vector3 centre;
        for (int v = 0; v < poly.vertCount; ++v) {
          const float* a = &tile->verts[poly.verts[v] * 3];
          centre = centre + Vector3(a[0], a[1], a[2]) / static_cast<float>(poly.vertCount);
        }
        for (int v = 0; v < poly.vertCount; ++v) {
          const float* a = &tile->verts[poly.verts[v] * 3];
          const float* b = &tile->verts[poly.verts[(v + 1) % poly.vertCount] * 3];
          for (float f : {0.0f, 0.5f}) {
            ++out.asked;
            if (!probe->SetDestination(centre)) continue;
            probe->SetDestination(Vector3(a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f, a[2] + (b[2] - a[2]) * f));
            ++out.asked;
            out.track.push_back(probe->destination());
            out.track.push_back({probe->remainingDistance(), 0, 0});
          }
        }
      }
    }
    out.nearest = nav->nearestSearchCount() - nearest0;
    return out;
  };
  const Run fast = run(true), searched = run(false);
  ASSERT_EQ(fast.track.size(), searched.track.size());
  for (size_t i = 0; i < fast.track.size(); ++i) ASSERT_EQ(fast.track[i], searched.track[i]) << "entry " << i;
  EXPECT_EQ(searched.nearest, searched.asked);
  EXPECT_LT(fast.nearest, searched.asked / 3) << "most followed points lie in the polygon already headed for";
  EXPECT_GT(fast.nearest, 0) << "points off the target polygon are still searched";
}

// A point asked for again snaps where it did while the mesh and the agent's areas stay as
// they were; a re-cut tile, a new bake, other areas or any other point (a zero of the other
// sign too) are snapped afresh. The points lie in a wall, where only the search finds the mesh.
TEST_F(AgentLevel, APointAskedForAgainSnapsAgainOnlyWhenTheMeshOrAreasChanged) {
  NavMeshSystem* nav = NavMeshSystem::Get();
  NavMeshAgent* a = SpawnAgent({-5, 0, 0});
  const Vector3 inWall{0.1f, 0, 3};
  struct Ask {
    const char* what;
    std::function<void()> before;
    Vector3 point;
    bool searched;
  };
  GameObject* hole = nullptr;
  const std::vector<Ask> asks = {
      {"first ask", [] {}, inWall, true},
      {"the same point", [] {}, inWall, false},
      {"the same point after a frame", [&] { rt.Step(1.0f / 60); }, inWall, false},
      {"a point a hair away", [] {}, inWall + Vector3(0, 0, 1e-6f), true},
      {"back to the first", [] {}, inWall, true},
      {"after a hole is cut far away",
       [&] {
         hole = GameObject::Create("Hole");
         hole->transform()->set_position({6, 1, -6});
         hole->AddComponent<NavMeshObstacle>()->radius = 0.5f;
         rt.Step(1.0f / 60);
       },
       inWall, true},
      {"again with the hole standing", [&] { rt.Step(1.0f / 60); }, inWall, false},
      {"after the hole is taken away", [&] { hole->SetActive(false); }, inWall, true},
      {"with other areas (taken up at the next frame)",
       [&] {
         a->areaMask = 1;
         rt.Step(1.0f / 60);
       },
       inWall, true},
      {"again with those areas", [] {}, inWall, false},
      {"after a new bake", [&] { nav->Bake(); }, inWall, true},
      {"with x of the other sign", [] {}, Vector3(0.0f, 0, 3), true},
      {"and again", [] {}, Vector3(-0.0f, 0, 3), true},
  };
  Vector3 firstSnap;
  for (const Ask& ask : asks) {
    ask.before();
    const int n = nav->nearestSearchCount();
    ASSERT_TRUE(a->SetDestination(ask.point)) << ask.what;
    EXPECT_EQ(nav->nearestSearchCount() - n, ask.searched ? 1 : 0) << ask.what;
    if (ask.point == inWall && firstSnap == Vector3()) firstSnap = a->destination();
    if (ask.point == inWall) {
      EXPECT_EQ(a->destination(), firstSnap) << ask.what;
    }
  }
}

TEST(NavLongPath, APathLongerThanTheCorridorIsWalkedToItsEnd) {
  // A 1.7 km strip: one polygon or so per 6.4 m tile, far more than a corridor holds (256).
  Runtime rt;
  const float length = 1700;
  AddBox("Strip", {0, -0.5f, 0}, {length, 1, 3}, true);
  ASSERT_TRUE(NavMeshSystem::Get()->Bake());
  const Vector3 from{-length / 2 + 2, 0, 0}, to{length / 2 - 2, 0, 0};
  NavMeshPath path;
  ASSERT_TRUE(NavMesh::CalculatePath(from, to, NavMesh::AllAreas, path));
  NavMeshAgent* a = SpawnAgent(from);
  a->speed = 60;
  a->acceleration = 200;
  ASSERT_TRUE(a->SetDestination(to));
  EXPECT_TRUE(a->hasPath());
  EXPECT_NE(a->pathStatus(), NavMeshPathStatus::PathInvalid);
  // Planned on piece by piece, with no stop where the first piece ends.
  EXPECT_TRUE(RunUntilNear(rt, a, to, 60, 0.5f)) << a->transform()->position().ToString();
}

TEST(NavDeterminism, SameInputsGiveTheSamePositions) {
  std::vector<Vector3> first = RunCrowdScene();
  std::vector<Vector3> second = RunCrowdScene();
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], second[i]) << "agent " << i;
  // And they did move.
  EXPECT_GT(std::fabs(first[0].x + 6.0f), 1.0f);
}

TEST(NavAvoidance, AgentsWithAvoidanceKeepApart) {
  for (ObstacleAvoidanceType type : {ObstacleAvoidanceType::HighQuality, ObstacleAvoidanceType::None}) {
    Runtime rt;
    AddFloor();
    NavMeshSystem::Get()->Bake();
    NavMeshAgent* a = SpawnAgent({-5, 0, 0});
    NavMeshAgent* b = SpawnAgent({5, 0, 0.05f});
    a->obstacleAvoidanceType = b->obstacleAvoidanceType = type;
    a->SetDestination({5, 0, 0});
    b->SetDestination({-5, 0, 0});
    // How far they step aside before they are close enough to touch.
    float sidestep = 0;
    for (int i = 0; i < 60 * 5; ++i) {
      rt.Step(1.0f / 60);
      if (Vector3::Distance(a->transform()->position(), b->transform()->position()) < 1.2f) break;
      sidestep = std::max(sidestep, std::fabs(a->transform()->position().z));
    }
    if (type == ObstacleAvoidanceType::None)
      EXPECT_LT(sidestep, 0.01f);  // straight at each other
    else
      EXPECT_GT(sidestep, 0.1f);
  }
}

}  // namespace

// Tile rebuilds take their scratch memory from a kept block: a runner carving its hole across
// tile seams, a box dropped on a corner and taken away again leave every tile of the mesh the
// same byte for byte (links included) as with each allocation made on the heap, and once the
// block has grown to fit, re-cuts no longer go to the heap at all.
TEST(NavTileBuilds, PooledScratchBuildsTheSameTilesAndStopsAllocating) {
  struct Run {
    std::vector<std::vector<unsigned char>> tiles;  // every frame's changed tiles
    long heapBefore = 0, heapAfter = 0;
  };
  auto run = [](bool pooled) {
    Run out;
    Runtime rt;
    AddFloor();
    AddWall();
    NavMeshSystem* nav = NavMeshSystem::Get();
    nav->SetPooledTileBuilds(pooled);
    nav->Bake();
    GameObject* runner = GameObject::Create("Runner");
    runner->transform()->set_position({-8, 1, -3});
    auto* ob = runner->AddComponent<NavMeshObstacle>();
    ob->radius = 0.6f;
    ob->carvingMoveThreshold = 0.3f;
    ob->carvingLead = 0.4f;
    ob->carvingTimeToStationary = 0.2f;
    GameObject* crate = nullptr;
    const dtNavMesh* mesh = nav->detourNavMesh();
    std::vector<unsigned int> salts(static_cast<size_t>(mesh->getMaxTiles()), 0);
    for (int f = 0; f < 400; ++f) {
      if (f == 100) out.heapBefore = nav->tileBuildHeapAllocations();
      // Along the wall and back round its end; it stands still a while at the turn.
      const float t = static_cast<float>(std::min(f, 300)) / 60.0f;
      const Vector3 at = f < 150 ? Vector3(-8 + t * 2.5f, 1, -3) : Vector3(-1.75f, 1, -3 - (t - 2.5f) * 2.5f);
      runner->transform()->set_position(f >= 130 && f < 160 ? Vector3(-2.6f, 1, -3) : at);
      if (f == 200) {
        crate = GameObject::Create("Crate");
        crate->transform()->set_position({3.2f, 0.5f, 3.2f});
        auto* box = crate->AddComponent<NavMeshObstacle>();
        box->shape = NavMeshObstacleShape::Box;
        box->size = {1.5f, 1, 1.5f};
        crate->transform()->set_eulerAngles({0, 30, 0});
      }
      if (f == 260) Object::Destroy(crate);
      rt.Step(1.0f / 60);
      for (int i = 0; i < mesh->getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh->getTile(i);
        if (tile->salt == salts[static_cast<size_t>(i)]) continue;
        salts[static_cast<size_t>(i)] = tile->salt;
        out.tiles.emplace_back(tile->data, tile->data + (tile->header ? tile->dataSize : 0));
      }
    }
    out.heapAfter = nav->tileBuildHeapAllocations();
    return out;
  };
  const Run pooled = run(true), heap = run(false);
  ASSERT_EQ(pooled.tiles.size(), heap.tiles.size());
  EXPECT_GT(pooled.tiles.size(), 60u);  // the walk did re-cut tiles, many times
  for (size_t i = 0; i < pooled.tiles.size(); ++i) ASSERT_EQ(pooled.tiles[i], heap.tiles[i]) << "rebuild " << i;
  EXPECT_EQ(pooled.heapAfter, pooled.heapBefore);
  EXPECT_GT(heap.heapAfter - heap.heapBefore, 100);
}

// RemainingDistanceExceeds answers as remainingDistance() > d does: for agents walking round
// the wall, to a point out of reach (a partial path), arriving and standing at their goal, one
// just told of a goal within the arrival margin (0 left, though the line to it is longer), one
// stopped half way, one without a path and one disabled, asked for distances from none through
// the arrival margin to further than any path, every frame.
TEST_F(AgentLevel, RemainingDistanceExceedsAnswersAsTheMeasuredDistance) {
  AddBox("Island", {0, -0.5f, 16}, {4, 1, 4}, true);
  ASSERT_TRUE(NavMeshSystem::Get()->Bake());
  std::vector<NavMeshAgent*> agents;
  for (float z : {-3.0f, 0.0f, 3.0f}) {
    agents.push_back(SpawnAgent({-5, 0, z}));
    agents.back()->SetDestination({5, 0, -z});
  }
  agents.push_back(SpawnAgent({-5, 0, 5}));
  agents.back()->SetDestination({0, 0, 16});  // out of reach
  agents.push_back(SpawnAgent({4, 0, 4}));
  agents.back()->SetDestination({4.3f, 0, 4});  // arrives soon
  NavMeshAgent* near = SpawnAgent({6, 0, -3});  // told each frame of a goal within the arrival margin
  agents.push_back(near);
  agents.push_back(SpawnAgent({-4, 0, -6}));
  agents.back()->SetDestination({4, 0, -6});
  agents.back()->stoppingDistance = 0.6f;
  NavMeshAgent* stopped = agents.back();
  agents.push_back(SpawnAgent({6, 0, 6}));  // never given a path
  NavMeshAgent* disabled = SpawnAgent({-6, 0, 6});
  disabled->set_enabled(false);
  agents.push_back(disabled);
  const float distances[] = {0.0f, 0.01f, 0.05f, 0.3f, 0.5f, 0.6f, 1.0f, 2.5f, 8.0f, 40.0f, Mathf::Infinity, -1.0f};
  const size_t kinds = std::size(distances);
  int fast = 0, asked = 0;
  for (int f = 0; f < 60 * 8; ++f) {
    if (f == 120) stopped->set_isStopped(true);
    rt.Step(1.0f / 60);
    near->SetDestination(near->transform()->position() + Vector3(f % 2 ? 0.03f : -0.03f, 0, 0));
    for (size_t i = 0; i < agents.size(); ++i) {
      const float d = distances[(static_cast<size_t>(f) + i) % kinds];
      const bool exceeds = agents[i]->RemainingDistanceExceeds(d);
      const float measured = agents[i]->remainingDistance();
      ASSERT_EQ(exceeds, measured > d) << "frame " << f << " agent " << i << " d " << d << " measured " << measured;
      ++asked;
      fast += exceeds && std::isfinite(measured);
    }
  }
  EXPECT_GT(fast, asked / 8);  // walking agents far from their ends were answered
  EXPECT_LT(FlatDistance(agents[0]->transform()->position(), {5, 0, 3}), 0.5f);
}
