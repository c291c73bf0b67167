// Our queries against the raw Bullet calls they wrap, on one world: a floor, 200 boxes and
// 200 capsules, with the same query set for both.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/physics/bullet_util.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"

using namespace engine;

namespace {

// One world and 256 ready-made rays and sphere centres, so the timed loops draw no random numbers
// and each library answers the same queries.
struct Scene {
  std::unique_ptr<Runtime> rt;
  std::vector<Vector3> origins, dirs, centres;
  Scene() {
    rt = std::make_unique<Runtime>();
    // Boxes, capsules and queries all draw from this one seeded sequence, in order. An extra draw
    // anywhere moves everything placed or aimed after it, and timings from before and after then
    // no longer compare.
    Random::InitState(7);
    auto* floor = GameObject::Create("Floor");
    // Half the floor's height of 1 down, so its top lies at y = 0. It reaches 100 out from the
    // middle, and a ray starting at x = 50 ends at x = 80 at most, still over it.
    floor->transform()->set_position({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->set_size({200, 1, 200});
    for (int i = 0; i < 200; ++i) {
      auto* b = GameObject::Create("Box");
      b->layer = i % 4;
      b->transform()->set_position({Random::Range(-50.0f, 50.0f), 0.5f, Random::Range(-50.0f, 50.0f)});
      b->AddComponent<BoxCollider>();
      auto* c = GameObject::Create("Capsule");
      c->layer = 9;
      c->transform()->set_position({Random::Range(-50.0f, 50.0f), 1.0f, Random::Range(-50.0f, 50.0f)});
      c->AddComponent<CapsuleCollider>();
    }
    rt->Step(0.02f);
    for (int i = 0; i < 256; ++i) {
      origins.push_back({Random::Range(-50.0f, 50.0f), 1.0f, Random::Range(-50.0f, 50.0f)});
      // Rays run level or slightly down. For example (1, -0.2, 0) normalises to y of about -0.196,
      // so from height 1 it meets the floor after about 5.1 units unless something stands in the
      // way.
      Vector3 d{Random::Range(-1.0f, 1.0f), Random::Range(-0.2f, 0.0f), Random::Range(-1.0f, 1.0f)};
      dirs.push_back(d.normalized());
      centres.push_back({Random::Range(-50.0f, 50.0f), 0.5f, Random::Range(-50.0f, 50.0f)});
    }
  }
};

// Built on the first call, which each benchmark makes before its timed loop, then shared by the
// rest. A benchmark that moved or added objects would change the world for those that run later.
Scene& Get() {
  static Scene s;
  return s;
}

constexpr float RAY = 30.0f;

void BM_Raycast_Ours(benchmark::State& st) {
  Scene& s = Get();
  size_t i = 0;
  int hits = 0;
  RaycastHit hit;
  for (auto _ : st) {
    // The mask wraps the index over the 256 queries, which works only while their number is a
    // power of two.
    hits += Physics::Raycast(s.origins[i & 255], s.dirs[i & 255], hit, RAY, Physics::AllLayers,
                             QueryTriggerInteraction::Ignore);
    ++i;
    benchmark::DoNotOptimize(hit);
  }
  benchmark::DoNotOptimize(hits);
}

void BM_Raycast_RawBullet(benchmark::State& st) {
  Scene& s = Get();
  btDiscreteDynamicsWorld* w = PhysicsWorld::Get()->bulletWorld();
  size_t i = 0;
  int hits = 0;
  for (auto _ : st) {
    btVector3 from = physics_detail::ToBt(s.origins[i & 255]);
    // Bullet takes two end points rather than a direction and a length, so this conversion counts
    // in the raw time.
    btVector3 to = physics_detail::ToBt(s.origins[i & 255] + s.dirs[i & 255] * RAY);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    w->rayTest(from, to, cb);
    hits += cb.hasHit();
    ++i;
    benchmark::DoNotOptimize(cb.m_hitPointWorld);
  }
  benchmark::DoNotOptimize(hits);
}

void BM_Overlap_Ours(benchmark::State& st) {
  Scene& s = Get();
  Collider* buf[64];
  size_t i = 0;
  int n = 0;
  for (auto _ : st) {
    n += Physics::OverlapSphereNonAlloc(s.centres[i & 255], 3.0f, buf, 64, Physics::AllLayers,
                                        QueryTriggerInteraction::Ignore);
    ++i;
  }
  benchmark::DoNotOptimize(n);
}

// The raw calls the overlap wraps: Bullet's broadphase box test, then the same exact sphere test.
struct RawOverlap final : btBroadphaseAabbCallback {
  btVector3 c;
  btScalar r;
  // Borrowed from the caller, with room for at least the 64 entries that process() may write.
  const btCollisionObject** out;
  int count = 0;
  bool process(const btBroadphaseProxy* p) override {
    auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
    // The box lets through objects near its corners: one at (2.5, 0, 2.5) from the centre is
    // inside it but 3.54 away, beyond a radius of 3. Once 64 are stored, the exact test is skipped
    // too.
    if (count < 64 && physics_detail::SphereTouchesShape(o->getCollisionShape(), o->getWorldTransform(), c, r))
      out[count++] = o;
    return true;
  }
};

void BM_Overlap_RawBullet(benchmark::State& st) {
  Scene& s = Get();
  btBroadphaseInterface* bp = PhysicsWorld::Get()->bulletWorld()->getBroadphase();
  const btCollisionObject* buf[64];
  size_t i = 0;
  int n = 0;
  for (auto _ : st) {
    // A new callback for each query starts the count at 0 again, and the buffer is overwritten.
    RawOverlap cb;
    cb.c = physics_detail::ToBt(s.centres[i & 255]);
    cb.r = 3.0f;
    cb.out = buf;
    // Half extents of the box round the sphere, which must match cb.r or touching objects are
    // missed.
    btVector3 e(3, 3, 3);
    bp->aabbTest(cb.c - e, cb.c + e, cb);
    n += cb.count;
    ++i;
  }
  benchmark::DoNotOptimize(n);
}

// For reference: Bullet's own narrow phase (a sphere object and contactTest), which allocates.
void BM_Overlap_BulletContactTest(benchmark::State& st) {
  Scene& s = Get();
  btDiscreteDynamicsWorld* w = PhysicsWorld::Get()->bulletWorld();
  btSphereShape sphere(3.0f);
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  struct Count final : btCollisionWorld::ContactResultCallback {
    int n = 0;
    // Called for each contact point, so n may count one object several times and need not equal
    // the other overlap counts.
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
      ++n;
      return 0;
    }
  };
  size_t i = 0;
  int n = 0;
  for (auto _ : st) {
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), physics_detail::ToBt(s.centres[i & 255])));
    Count cb;
    w->contactTest(&probe, cb);
    n += cb.n;
    ++i;
  }
  benchmark::DoNotOptimize(n);
}

}  // namespace

BENCHMARK(BM_Raycast_Ours);
BENCHMARK(BM_Raycast_RawBullet);
BENCHMARK(BM_Overlap_Ours);
BENCHMARK(BM_Overlap_RawBullet);
BENCHMARK(BM_Overlap_BulletContactTest);
BENCHMARK_MAIN();
