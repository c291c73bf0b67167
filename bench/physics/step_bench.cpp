// The physics step of a crowded level: a floor and 300 static blocks, 60 characters walking
// in circles (their controllers carried by their transforms, as the navigation agents move
// them), their ragdolls parked outside the world (as while they live), and N fallen ragdolls (six bodies on five joints, limbs offset from their pivots as
// the game builds them). Timed: one frame (a 1/60 s step and the next frame's sync) after the
// fallen ones have had `settle` seconds to come to rest. BM_WalkCrowd has the walkers walk by
// their controllers instead (SimpleMove, as the player and steered characters do).
// The last argument of each: 1 = the step's shortcuts on (unchanged boxes re-filed, out-of-reach
// objects left out of controller tests, plain compound pairs, the engine's algorithm for
// tree-less compounds), 0 = all off, for ratios. BM_FallenCompounds: 20 fallen ragdolls tumbling
// among the walkers, everything on but the tree-less compound algorithm (first argument).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/physics_world_impl.h"
#include "engine/physics/rigidbody.h"

using namespace engine;

namespace {

constexpr float DT = 1.0f / 60.0f;

struct Part {
  const char* name;
  Vector3 at;  // standing, relative to the figure
  bool sphere;
  float radius, height;
  Vector3 center, anchor;
  float mass;
};
constexpr Part PARTS[] = {
    {"Body", {0, 1.05f, 0}, false, 0.26f, 1.0f, {0, 0, 0}, {0, 0, 0}, 27},
    {"Head", {0, 1.72f, 0}, true, 0.25f, 0, {0, 0, 0}, {0, -0.22f, 0}, 6.6f},
    {"ArmL", {-0.4f, 1.42f, 0}, false, 0.08f, 0.64f, {0, -0.32f, 0}, {0, 0, 0}, 4.8f},
    {"ArmR", {0.4f, 1.42f, 0}, false, 0.08f, 0.64f, {0, -0.32f, 0}, {0, 0, 0}, 4.8f},
    {"LegL", {-0.15f, 0.72f, 0}, false, 0.1f, 0.72f, {0, -0.36f, 0}, {0, 0, 0}, 8.4f},
    {"LegR", {0.15f, 0.72f, 0}, false, 0.1f, 0.72f, {0, -0.36f, 0}, {0, 0, 0}, 8.4f},
};

/// A figure's six bodies; parked (kinematic, colliders off) or fallen (pushed over).
std::vector<Rigidbody*> Ragdoll(Vector3 at, bool parked, float sleepThreshold) {
  auto* root = GameObject::Create("Figure");
  root->transform()->set_position(at);
  std::vector<Rigidbody*> bodies;
  for (const Part& p : PARTS) {
    auto* go = GameObject::Create(p.name, root->transform());
    go->layer = 2;
    go->transform()->set_localPosition(p.at);
    Collider* c;
    if (p.sphere) {
      auto* s = go->AddComponent<SphereCollider>();
      s->set_radius(p.radius);
      c = s;
    } else {
      auto* s = go->AddComponent<CapsuleCollider>();
      s->set_radius(p.radius);
      s->set_height(p.height);
      c = s;
    }
    c->set_center(p.center);
    auto* rb = go->AddComponent<Rigidbody>();
    rb->mass = p.mass;
    rb->angularDrag = 0.5f;
    rb->sleepThreshold = sleepThreshold;
    if (!bodies.empty()) {
      auto* j = go->AddComponent<CharacterJoint>();
      j->anchor = p.anchor;
      j->axis = {0, -1, 0};
      j->swingAxis = {1, 0, 0};
      j->set_connectedBody(bodies[0]);
    }
    if (parked) {
      rb->set_isKinematic(true);
      c->set_enabled(false);
    } else {
      rb->collisionDetectionMode = CollisionDetectionMode::Continuous;
    }
    bodies.push_back(rb);
  }
  if (!parked) bodies[0]->AddForce({Random::Range(-60.0f, 60.0f), 0, Random::Range(-60.0f, 60.0f)}, ForceMode::Impulse);
  return bodies;
}

/// Turns the step's shortcuts on or off (before a world is made: one applies at its making).
void Shortcuts(bool on, bool treeless) {
  physics_detail::pruneOutOfReach = on;
  physics_detail::plainCompoundPairs = on;
  physics_detail::treelessCompounds = treeless;
}
void Shortcuts(bool on) { Shortcuts(on, on); }

struct Level {
  std::unique_ptr<Runtime> rt;
  std::vector<Transform*> walkers;
  std::vector<CharacterController*> controllers;
  std::vector<Rigidbody*> fallenBodies;
  float t = 0;
  bool walk = false;
  Level(int fallen, float sleepThreshold, float settle, bool shortcuts, bool walkByController = false,
        bool treeless = true, float spread = 50.0f)
      : walk(walkByController) {
    Shortcuts(shortcuts, shortcuts && treeless);
    rt = std::make_unique<Runtime>();
    static_cast<physics_detail::DynamicsWorld*>(PhysicsWorld::Get()->bulletWorld())->reuseUnchangedBoxes = shortcuts;
    Random::InitState(11);
    auto* floor = GameObject::Create("Floor");
    floor->transform()->set_position({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->set_size({120, 1, 120});
    for (int i = 0; i < 300; ++i) {
      auto* b = GameObject::Create("Block");
      b->transform()->set_position({Random::Range(-55.0f, 55.0f), 1.0f, Random::Range(-55.0f, 55.0f)});
      b->AddComponent<BoxCollider>()->set_size({1, 2, 1});
    }
    for (int i = 0; i < 60; ++i) {
      Vector3 at{Random::Range(-spread, spread), 0, Random::Range(-spread, spread)};
      auto* go = GameObject::Create("Walker");
      go->layer = 9;
      go->transform()->set_position(at + Vector3(0, 1, 0));
      controllers.push_back(go->AddComponent<CharacterController>());
      walkers.push_back(go->transform());
      Ragdoll(at, true, sleepThreshold);
    }
    for (int i = 0; i < fallen; ++i)
      for (Rigidbody* rb : Ragdoll({Random::Range(-spread, spread), 0, Random::Range(-spread, spread)}, false, sleepThreshold))
        fallenBodies.push_back(rb);
    for (float s = 0; s < settle; s += DT) Frame();
  }
  void Frame() {
    t += DT;
    for (size_t i = 0; i < walkers.size(); ++i) {
      float a = t + static_cast<float>(i);
      if (walk) controllers[i]->SimpleMove(Vector3(std::cos(a), 0, std::sin(a)) * 3.0f);
      else walkers[i]->Translate(Vector3(std::cos(a), 0, std::sin(a)) * (3.0f * DT), true);
    }
    rt->Step(DT);
  }
};

// Args: fallen ragdolls, seconds they had to settle, sleep threshold ×1000 (5 = the engine's
// default, 50 = what the game gives its built ragdolls).
void BM_StepCrowd(benchmark::State& st) {
  Level level(static_cast<int>(st.range(0)), static_cast<float>(st.range(2)) / 1000.0f, static_cast<float>(st.range(1)),
              st.range(3) != 0);
  for (auto _ : st) level.Frame();
  int awake = 0;
  for (Rigidbody* rb : level.fallenBodies) awake += !rb->IsSleeping();
  st.counters["awake_bodies"] = awake;
  Shortcuts(true);
}

// Args: fallen ragdolls, shortcuts.
void BM_WalkCrowd(benchmark::State& st) {
  Level level(static_cast<int>(st.range(0)), 0.05f, 1.0f, st.range(1) != 0, true);
  for (auto _ : st) level.Frame();
  Shortcuts(true);
}

// Args: tree-less compound algorithm on or off; half the side of the square the walkers and
// the fallen share (50: spread over the map; 6: crowded among each other, as on a busy level).
void BM_FallenCompounds(benchmark::State& st) {
  Level level(20, 0.05f, 0.2f, true, false, st.range(0) != 0, static_cast<float>(st.range(1)));
  for (auto _ : st) level.Frame();
  Shortcuts(true);
}

}  // namespace

BENCHMARK(BM_FallenCompounds)
    ->Args({1, 50})
    ->Args({0, 50})
    ->Args({1, 6})
    ->Args({0, 6})
    ->Iterations(600)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepCrowd)
    ->Args({0, 0, 50, 1})
    ->Args({0, 0, 50, 0})
    ->Args({20, 1, 50, 1})
    ->Args({20, 1, 50, 0})
    ->Args({20, 10, 5, 1})
    ->Args({20, 10, 50, 1})
    ->Iterations(600)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WalkCrowd)->Args({0, 1})->Args({0, 0})->Args({20, 1})->Args({20, 0})->Iterations(600)->Unit(benchmark::kMicrosecond);
