// Navigation costs: our agents (components + system frame) against a bare dtCrowd moving the
// same agents on the same mesh, mesh queries, and baking a level.
#include <benchmark/benchmark.h>

#include <cmath>

#include <DetourCrowd.h>
#include <DetourNavMesh.h>

#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/nav/nav_mesh_source.h"
#include "engine/nav/nav_mesh_system.h"

using namespace engine;

namespace {

constexpr float DT = 1.0f / 60.0f;
constexpr int RETARGET_FRAMES = 240;

void AddBox(Vector3 at, Vector3 size, bool walkable) {
  GameObject* go = GameObject::Create("Box");
  go->transform()->set_position(at);
  auto* s = go->AddComponent<NavMeshSource>();
  s->size = size;
  s->walkable = walkable;
}

// A 40×40 level with 30 crates on a fixed grid with jitter.
void BuildLevel() {
  AddBox({0, -0.5f, 0}, {40, 1, 40}, true);
  uint32_t seed = 7;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  for (int i = 0; i < 30; ++i) {
    float x = -15.0f + (i % 6) * 6.0f + next() * 2.0f;
    float z = -15.0f + (i / 6) * 7.0f + next() * 2.0f;
    AddBox({x, 1, z}, {1.0f + next() * 1.5f, 2, 1.0f + next() * 1.5f}, false);
  }
}

Vector3 Start(int i) { return {-18.0f + (i % 20) * 1.8f, 0, -18.5f + (i / 20) * 3.6f}; }
Vector3 Goal(int i, int round) {
  Vector3 s = Start(i);
  return round % 2 ? s : Vector3(-s.x, 0, -s.z);
}

/// The level baked and `n` agents placed on their start cells.
std::vector<NavMeshAgent*> AgentsAtTheirStarts(int n) {
  BuildLevel();
  NavMeshSystem::Get()->Bake();
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < n; ++i) agents.push_back(GameObject::Create("Agent")->AddComponent<NavMeshAgent>());
  for (int i = 0; i < n; ++i) agents[static_cast<size_t>(i)]->Warp(Start(i));
  return agents;
}

void BM_Agents(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Runtime rt;
  std::vector<NavMeshAgent*> agents = AgentsAtTheirStarts(n);
  int frame = 0, round = 0;
  for (auto _ : state) {
    if (frame++ % RETARGET_FRAMES == 0) {
      ++round;
      for (int i = 0; i < n; ++i) agents[static_cast<size_t>(i)]->SetDestination(Goal(i, round));
    }
    rt.Step(DT);
  }
  state.counters["inCrowd"] = NavMeshSystem::Get()->agentsInCrowd();
}

// Chasers and pets ask for their moving target every frame: each agent follows a point that
// circles slowly near its goal, so every frame is a SetDestination a few centimetres from the
// last one.
void BM_AgentsRetargetEveryFrame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Runtime rt;
  std::vector<NavMeshAgent*> agents = AgentsAtTheirStarts(n);
  int frame = 0;
  for (auto _ : state) {
    float a = static_cast<float>(frame++) * DT * 0.5f;
    for (int i = 0; i < n; ++i) {
      Vector3 goal = Goal(i, 0) + Vector3(std::cos(a + static_cast<float>(i)), 0, std::sin(a + static_cast<float>(i))) * 1.5f;
      agents[static_cast<size_t>(i)]->SetDestination(goal);
    }
    rt.Step(DT);
  }
  state.counters["inCrowd"] = NavMeshSystem::Get()->agentsInCrowd();
}

// The player runs laps through the crowd carving its hole, and every agent chases a point
// beside it, asking every frame as chasers do. Arg 1: agents; arg 2: 0 re-cuts each 0.1 m
// (as the player once did), 1 as the player now does (0.2 m ahead and wider, re-cut each 0.6 m);
// arg 3 (when given) 0 snaps every destination with Detour's nearest-polygon search, as
// before destinations over the polygon already headed for skipped it.
void BM_ChasersAroundACarvingRunner(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Runtime rt;
  BuildLevel();
  NavMeshSystem* nav = NavMeshSystem::Get();
  nav->Bake();
  nav->SetSnapInTarget(state.range(2) != 0);
  GameObject* runner = GameObject::Create("Runner");
  runner->transform()->set_position({0, 1, -19});
  auto* hole = runner->AddComponent<NavMeshObstacle>();
  hole->radius = 1.0f;
  if (state.range(1) != 0) {
    hole->carvingMoveThreshold = 0.4f;
    hole->carvingLead = 0.2f;
    hole->carvingTimeToStationary = 0.5f;
  }
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < n; ++i) {
    auto* a = GameObject::Create("Agent")->AddComponent<NavMeshAgent>();
    a->obstacleAvoidanceType = ObstacleAvoidanceType::None;
    agents.push_back(a);
  }
  for (int i = 0; i < n; ++i) agents[static_cast<size_t>(i)]->Warp(Start(i));
  int frame = 0;
  const int carves = nav->carveCount(), searches = nav->pathSearchCount(), nearest = nav->nearestSearchCount();
  for (auto _ : state) {
    // Laps round the level's edge (a 37 m square) at 6 m/s.
    float d = std::fmod(static_cast<float>(frame++) * DT * 6.0f, 4 * 37.0f);
    int side = static_cast<int>(d / 37.0f);
    float u = d - 37.0f * static_cast<float>(side) - 18.5f;
    Vector3 at = side == 0 ? Vector3(u, 1, -19) : side == 1 ? Vector3(19, 1, u) : side == 2 ? Vector3(-u, 1, 19) : Vector3(-19, 1, -u);
    runner->transform()->set_position(at);
    for (int i = 0; i < n; ++i) {
      float a = static_cast<float>(i) * 2.399f;
      // On the floor, as a character's position is (the runner's transform is 1 m above it).
      agents[static_cast<size_t>(i)]->SetDestination(at + Vector3(2.0f * std::cos(a), -1, 2.0f * std::sin(a)));
    }
    rt.Step(DT);
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["carves_per_frame"] = (nav->carveCount() - carves) / frames;
  state.counters["searches_per_frame"] = (nav->pathSearchCount() - searches) / frames;
  state.counters["nearest_per_frame"] = (nav->nearestSearchCount() - nearest) / frames;
}

// The runner's laps alone: every frame's cost is its re-cuts' tile rebuilds. Arg: 0 each
// rebuild's scratch memory is allocated piece by piece on the heap, 1 it comes from the kept
// block.
void BM_TileRebuildsOfACarvingRunner(benchmark::State& state) {
  Runtime rt;
  BuildLevel();
  NavMeshSystem* nav = NavMeshSystem::Get();
  nav->SetPooledTileBuilds(state.range(0) != 0);
  nav->Bake();
  GameObject* runner = GameObject::Create("Runner");
  runner->transform()->set_position({0, 1, -19});
  auto* hole = runner->AddComponent<NavMeshObstacle>();
  hole->radius = 1.0f;
  hole->carvingMoveThreshold = 0.2f;
  hole->carvingLead = 0.1f;
  int frame = 0;
  const int carves = nav->carveCount();
  const long heap = nav->tileBuildHeapAllocations();
  for (auto _ : state) {
    float d = std::fmod(static_cast<float>(frame++) * DT * 6.0f, 4 * 37.0f);
    int side = static_cast<int>(d / 37.0f);
    float u = d - 37.0f * static_cast<float>(side) - 18.5f;
    runner->transform()->set_position(side == 0   ? Vector3(u, 1, -19)
                                      : side == 1 ? Vector3(19, 1, u)
                                      : side == 2 ? Vector3(-u, 1, 19)
                                                  : Vector3(-19, 1, -u));
    rt.Step(DT);
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["carves_per_frame"] = (nav->carveCount() - carves) / frames;
  state.counters["heap_allocs_per_frame"] = static_cast<double>(nav->tileBuildHeapAllocations() - heap) / frames;
  state.counters["scratch_kb"] = static_cast<double>(nav->tileBuildScratchBytes()) / 1024.0;
}

// Walking agents asked every frame whether more than half a metre is left, as patrollers ask.
// Arg 2: 0 measures the path (remainingDistance() > 0.5), 1 asks RemainingDistanceExceeds.
void BM_PatrollersAskTheDistanceLeft(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool bound = state.range(1) != 0;
  Runtime rt;
  std::vector<NavMeshAgent*> agents = AgentsAtTheirStarts(n);
  int frame = 0, round = 0;
  long walking = 0;
  for (auto _ : state) {
    if (frame++ % RETARGET_FRAMES == 0) {
      ++round;
      for (int i = 0; i < n; ++i) agents[static_cast<size_t>(i)]->SetDestination(Goal(i, round));
    }
    rt.Step(DT);
    for (NavMeshAgent* a : agents) walking += bound ? a->RemainingDistanceExceeds(0.5f) : a->remainingDistance() > 0.5f;
  }
  state.counters["walking"] = static_cast<double>(walking) / static_cast<double>(state.iterations() * n);
}

// Characters walk back and forth across the level (steering without avoidance) and each owns a
// pet that asks every frame for a point a metre behind its owner, as pets do. Arg 1: owners;
// arg 2: the pets' avoidance type (0 None .. 4 HighQuality). Counters: pet pairs and pet-owner
// pairs standing closer than 90 % of their radii summed, a frame (how often they run into
// each other rather than round), the pets' mean speed (how much the steering slows them) and
// the destinations snapped by Detour's nearest-polygon search.
void BM_PetsFollowingOwners(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Runtime rt;
  BuildLevel();
  NavMeshSystem::Get()->Bake();
  std::vector<NavMeshAgent*> owners, pets;
  for (int i = 0; i < n; ++i) {
    auto* owner = GameObject::Create("Owner")->AddComponent<NavMeshAgent>();
    owner->obstacleAvoidanceType = ObstacleAvoidanceType::None;
    owners.push_back(owner);
    auto* pet = GameObject::Create("Pet")->AddComponent<NavMeshAgent>();
    pet->radius = 0.3f;
    pet->height = 0.8f;
    pet->speed = 8.0f;
    pet->obstacleAvoidanceType = static_cast<ObstacleAvoidanceType>(state.range(1));
    pets.push_back(pet);
  }
  for (int i = 0; i < n; ++i) {
    owners[static_cast<size_t>(i)]->Warp(Start(i));
    pets[static_cast<size_t>(i)]->Warp(Start(i) + Vector3(0, 0, -1));
  }
  int frame = 0, round = 0;
  long close = 0;
  double petSpeed = 0;
  NavMeshSystem* nav = NavMeshSystem::Get();
  const int nearest = nav->nearestSearchCount();
  auto tooClose = [](NavMeshAgent* a, NavMeshAgent* b) {
    Vector3 d = a->nextPosition() - b->nextPosition();
    d.y = 0;
    return d.magnitude() < 0.9f * (a->radius + b->radius);
  };
  for (auto _ : state) {
    if (frame++ % RETARGET_FRAMES == 0) {
      ++round;
      for (int i = 0; i < n; ++i) owners[static_cast<size_t>(i)]->SetDestination(Goal(i, round));
    }
    for (int i = 0; i < n; ++i) {
      NavMeshAgent* owner = owners[static_cast<size_t>(i)];
      Vector3 back = owner->velocity();
      back.y = 0;
      back = back.sqrMagnitude() > 1e-4f ? back.normalized() : Vector3(0, 0, 1);
      pets[static_cast<size_t>(i)]->SetDestination(owner->nextPosition() - back);
    }
    rt.Step(DT);
    state.PauseTiming();
    for (int i = 0; i < n; ++i) {
      NavMeshAgent* pet = pets[static_cast<size_t>(i)];
      petSpeed += pet->velocity().magnitude();
      for (int j = 0; j < n; ++j) close += tooClose(pet, owners[static_cast<size_t>(j)]);
      for (int j = i + 1; j < n; ++j) close += tooClose(pet, pets[static_cast<size_t>(j)]);
    }
    state.ResumeTiming();
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["close_pairs_per_frame"] = static_cast<double>(close) / frames;
  state.counters["pet_speed"] = petSpeed / (frames * n);
  state.counters["nearest_per_frame"] = (nav->nearestSearchCount() - nearest) / frames;
}

void BM_RawCrowd(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Runtime rt;
  BuildLevel();
  NavMeshSystem::Get()->Bake();
  dtNavMesh* mesh = NavMeshSystem::Get()->detourNavMesh();
  dtCrowd* crowd = dtAllocCrowd();
  crowd->init(256 > n ? 256 : 512, 2.0f, mesh);
  static constexpr unsigned char LEVELS[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
  for (int i = 0; i < 4; ++i) {
    dtObstacleAvoidanceParams p = *crowd->getObstacleAvoidanceParams(0);
    p.velBias = 0.5f;
    p.adaptiveDivs = LEVELS[i][0];
    p.adaptiveRings = LEVELS[i][1];
    p.adaptiveDepth = LEVELS[i][2];
    crowd->setObstacleAvoidanceParams(i, &p);
  }
  dtCrowdAgentParams ap{};
  ap.radius = 0.5f;
  ap.height = 2.0f;
  ap.maxAcceleration = 8.0f;
  ap.maxSpeed = 3.5f;
  ap.collisionQueryRange = ap.radius * 12;
  ap.pathOptimizationRange = ap.radius * 30;
  ap.separationWeight = 2.0f;
  ap.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                   DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  ap.obstacleAvoidanceType = 3;
  const dtNavMeshQuery* q = crowd->getNavMeshQuery();
  const float ext[3] = {2, 4, 2};
  for (int i = 0; i < n; ++i) {
    float p[3] = {Start(i).x, 0, Start(i).z};
    crowd->addAgent(p, &ap);
  }
  int frame = 0, round = 0;
  for (auto _ : state) {
    if (frame++ % RETARGET_FRAMES == 0) {
      ++round;
      for (int i = 0; i < n; ++i) {
        Vector3 g = Goal(i, round);
        float p[3] = {g.x, g.y, g.z}, near[3];
        dtPolyRef ref = 0;
        q->findNearestPoly(p, ext, crowd->getFilter(0), &ref, near);
        crowd->requestMoveTarget(i, ref, near);
      }
    }
    crowd->update(DT, nullptr);
  }
  dtFreeCrowd(crowd);
}

void BM_SamplePosition(benchmark::State& state) {
  Runtime rt;
  BuildLevel();
  NavMeshSystem::Get()->Bake();
  std::vector<Vector3> points;
  uint32_t seed = 11;
  for (int i = 0; i < 1024; ++i) {
    seed = seed * 1664525u + 1013904223u;
    float x = static_cast<float>(seed >> 8) / 16777216.0f * 40 - 20;
    seed = seed * 1664525u + 1013904223u;
    float z = static_cast<float>(seed >> 8) / 16777216.0f * 40 - 20;
    points.push_back({x, 0.5f, z});
  }
  size_t i = 0;
  int found = 0;
  NavMeshHit hit;
  for (auto _ : state) {
    found += NavMesh::SamplePosition(points[i++ & 1023], hit, 2.0f, NavMesh::AllAreas);
    benchmark::DoNotOptimize(hit);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["foundRatio"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

void BM_Bake40x40(benchmark::State& state) {
  Runtime rt;
  BuildLevel();
  auto* sys = NavMeshSystem::Get();
  for (auto _ : state) {
    sys->ClearMemoryCache();
    sys->Bake();
  }
  state.counters["tiles"] = sys->tileCount();
  state.counters["lastBakeMs"] = sys->lastBakeMilliseconds();
}

}  // namespace

BENCHMARK(BM_Agents)->Arg(11)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AgentsRetargetEveryFrame)->Arg(11)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChasersAroundACarvingRunner)
    ->Args({11, 0, 1})
    ->Args({11, 1, 1})
    ->Args({200, 0, 1})
    ->Args({200, 1, 1})
    ->Args({200, 1, 0})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TileRebuildsOfACarvingRunner)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PatrollersAskTheDistanceLeft)
    ->Args({11, 0})
    ->Args({11, 1})
    ->Args({200, 0})
    ->Args({200, 1})
    ->Iterations(1200)  // the same frames for both ways
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PetsFollowingOwners)
    ->ArgsProduct({{4, 40}, {0, 1, 2, 4}})
    ->Iterations(1200)  // the same frames for every type
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawCrowd)->Arg(11)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SamplePosition);
BENCHMARK(BM_Bake40x40)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
