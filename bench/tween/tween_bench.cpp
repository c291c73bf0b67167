// Cost of advancing many running tweens per frame, and heap allocations made while they run
// (reported as the allocs_per_frame counter; the goal is zero).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/tween/tweens.h"

// GCC takes the replacement pair below for a mismatch (malloc'd memory freed by delete).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
// Counts calls to the operator new below from the whole program, not just from tweens; frees are
// not subtracted. The benchmarks therefore take the difference of two readings around their loops.
std::atomic<long> g_allocs{0};
}

// Replaces the global allocator for this program. malloc(0) may return null, which would look like
// a failure here, so an empty request asks for one byte.
void* operator new(std::size_t n) {
  g_allocs.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Both delete forms must end in free, because the memory came from malloc.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace engine;

void BM_TransformTweens(benchmark::State& state) {
  Runtime rt;
  const int n = static_cast<int>(state.range(0));
  std::vector<Transform*> objects;
  for (int i = 0; i < n; ++i) {
    Transform* t = GameObject::Create("o")->transform();
    objects.push_back(t);
    // Spreads four kinds of tween evenly over the objects: n = 100 gives 25 of each.
    switch (i % 4) {
      case 0: Tweens::Move(t, {1, 2, 3}, 1.0f).SetLoops(-1, LoopType::Yoyo).OnUpdate([] {}); break;
      case 1: Tweens::Rotate(t, {0, 360, 0}, 2.0f, RotateMode::FastBeyond360).SetLoops(-1); break;
      case 2: Tweens::PunchScale(t, {0.2f, 0.2f, 0.2f}, 0.5f).SetLoops(-1); break;
      default: {
        const Vector3 path[] = {{1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
        Tweens::Path(t, path, 3.0f).SetLoops(-1, LoopType::Yoyo);
      }
    }
  }
  // One step before the first reading keeps start-up allocations of the first frame out of
  // allocs_per_frame.
  rt.Step(1.0f / 60.0f);
  long frames = 0;
  const long before = g_allocs.load();
  for (auto _ : state) {
    rt.Step(1.0f / 60.0f);
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(g_allocs.load() - before) / static_cast<double>(frames);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TransformTweens)->Arg(100)->Arg(1000)->Arg(5000);

void BM_SequencesWithCallbacks(benchmark::State& state) {
  Runtime rt;
  const int n = static_cast<int>(state.range(0));
  // The sequence callbacks hold a reference to this counter, so it has to outlive the steps that
  // run them.
  int calls = 0;
  for (int i = 0; i < n; ++i) {
    Transform* t = GameObject::Create("o")->transform();
    Tweens::Sequence()
        .Append(Tweens::Scale(t, 1.2f, 0.1f))
        .Append(Tweens::Scale(t, 1.0f, 0.1f))
        .AppendCallback([&calls] { ++calls; })
        .Join(Tweens::MoveY(t, 1, 0.3f))
        .AppendInterval(0.2f)
        .SetLoops(-1, LoopType::Restart);
  }
  rt.Step(1.0f / 60.0f);
  long frames = 0;
  const long before = g_allocs.load();
  for (auto _ : state) {
    rt.Step(1.0f / 60.0f);
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(g_allocs.load() - before) / static_cast<double>(frames);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SequencesWithCallbacks)->Arg(100)->Arg(1000);

// Short tweens created and finished continuously: the pool should absorb them.
void BM_CreateAndFinish(benchmark::State& state) {
  Runtime rt;
  Transform* t = GameObject::Create("o")->transform();
  // A warm-up batch, run before the first reading so that the pool's initial growth is not
  // counted. Each step of 0.1 s is twice the 0.05 s duration, long enough for a whole batch to run
  // out.
  for (int i = 0; i < 200; ++i) Tweens::MoveX(t, 1, 0.05f);
  rt.Step(0.1f);
  rt.Step(0.1f);
  long frames = 0;
  const long before = g_allocs.load();
  for (auto _ : state) {
    // Creation is inside the timed loop here, so the time covers starting, advancing and finishing
    // 200 tweens, all moving the same transform.
    for (int i = 0; i < 200; ++i) Tweens::MoveX(t, 1, 0.05f);
    rt.Step(0.1f);
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(g_allocs.load() - before) / static_cast<double>(frames);
  state.counters["pool"] = TweenSystem::Get()->PoolSize();
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_CreateAndFinish);

}  // namespace

BENCHMARK_MAIN();
