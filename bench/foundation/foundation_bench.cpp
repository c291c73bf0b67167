// Per-frame costs of the foundation pieces the game calls every frame or every delay.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/random.h"
#include "game/foundation/fsm.h"
#include "game/foundation/fsm_action.h"
#include "game/foundation/list_ulti.h"
#include "game/foundation/yielders.h"

namespace {

class Counter : public game::FSMAction {
 public:
  using FSMAction::FSMAction;
  void OnUpdate() override { benchmark::DoNotOptimize(++n); }
  void OnLateUpdate() override { benchmark::DoNotOptimize(++n); }
  void OnFixedUpdate() override { benchmark::DoNotOptimize(++n); }
  long n = 0;
};

// One frame of a machine: Tick + LateTick + PhysicsTick over `range(0)` actions.
void BM_FsmFrame(benchmark::State& state) {
  game::FSM fsm("Bench");
  game::FSMState* s = fsm.AddState(0);
  std::vector<std::unique_ptr<Counter>> actions;
  for (int i = 0; i < state.range(0); ++i) {
    actions.push_back(std::make_unique<Counter>(s));
    s->AddAction(actions.back().get());
  }
  fsm.Begin(0);
  for (auto _ : state) {
    fsm.Tick();
    fsm.LateTick();
    fsm.PhysicsTick();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 3);
}
BENCHMARK(BM_FsmFrame)->Arg(1)->Arg(8)->Arg(32);

// A cached wait lookup, as every delayed routine does.
void BM_YieldersGet(benchmark::State& state) {
  float t = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(&game::Yielders::Get(t));
    t = t >= 2.0f ? 0.0f : t + 0.01f;
  }
}
BENCHMARK(BM_YieldersGet);

void BM_GetRandomSubset(benchmark::State& state) {
  engine::Random::InitState(1);
  std::vector<int> items(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(game::ListUlti::GetRandom(items, 10));
}
BENCHMARK(BM_GetRandomSubset)->Arg(30)->Arg(200);

}  // namespace

BENCHMARK_MAIN();
