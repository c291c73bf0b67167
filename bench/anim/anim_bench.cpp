// Cost of one frame of many character Animators (the shipped controller, parameters set by
// id every frame, attacks firing events), and heap allocations made while they run
// (reported as allocs_per_frame; the goal is zero).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"

// GCC takes the replacement pair below for a mismatch (malloc'd memory freed by delete).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long> g_allocs{0};
}

void* operator new(std::size_t n) {
  g_allocs.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

void BM_CharacterAnimators(benchmark::State& state) {
  engine::Runtime rt;
  std::string error;
  auto ctrl = engine::AnimatorController::LoadFile(std::string(HH_CONTENT_DIR) + "/anim/character.json", error);
  if (!ctrl) {
    state.SkipWithError(error.c_str());
    return;
  }
  const int count = static_cast<int>(state.range(0));
  std::vector<engine::Animator*> anims;
  for (int i = 0; i < count; ++i) {
    auto* a = engine::GameObject::Create("C" + std::to_string(i))->AddComponent<engine::Animator>();
    a->set_runtimeAnimatorController(ctrl);
    anims.push_back(a);
  }
  const int run = engine::Animator::StringToHash("Run"), attack = engine::Animator::StringToHash("Attack");
  const int atk = engine::Animator::StringToHash("AtkSpeed");
  long frame = 0, allocs = 0;
  for (auto _ : state) {
    long before = g_allocs.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i) {
      engine::Animator* a = anims[i];
      a->SetBool(run, ((frame + i) / 40) % 2 == 0);
      a->SetFloat(atk, 1.0f + static_cast<float>(i % 3) * 0.5f);
      if ((frame + i) % 45 == 0) a->SetTrigger(attack);
      a->Update(1.0f / 60.0f);
    }
    allocs += g_allocs.load(std::memory_order_relaxed) - before;
    ++frame;
  }
  state.counters["allocs_per_frame"] = frame ? static_cast<double>(allocs) / static_cast<double>(frame) : 0.0;
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CharacterAnimators)->Arg(16)->Arg(128);

}  // namespace

BENCHMARK_MAIN();
