// Frame time at 1280x720 offscreen (llvmpipe here) for the test level with 11 and with 200
// figures of six primitives each; frames end with glFinish, so the time is the whole frame.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/render_settings.h"
#include "engine/core/runtime.h"
#include "engine/render/render_system.h"
#include "test_scene.h"

using namespace engine;

namespace {

void RenderFigures(benchmark::State& state, bool revealed) {
  Runtime rt;
  std::string error;
  auto rs = RenderSystem::Create({RenderBackend::Offscreen, 1280, 720, "bench", false, false, false}, &error);
  if (!rs) {
    state.SkipWithError(("no GL context: " + error).c_str());
    return;
  }
  render_test::BuildLevel();
  RenderSettings::shadows = state.range(1) != 0;
  // The eye bonus's look: every figure also drawn as a silhouette and an outline where hidden.
  RenderSettings::revealLayers = revealed ? 1u << 9 : 0u;
  int n = static_cast<int>(state.range(0));
  int side = static_cast<int>(std::ceil(std::sqrt(float(n))));
  for (int i = 0; i < n; ++i) {
    float x = -12 + 24.0f * (i % side) / std::max(1, side - 1);
    float z = -6 + 18.0f * (i / side) / std::max(1, side - 1);
    GameObject* figure = render_test::AddFigure({x, 0, z}, Color::HSVToRGB(float(i % 7) / 7, 0.6f, 0.9f));
    if (revealed) figure->layer = 9;
  }
  rs->DrawText("关卡 1", 20, 20, 32, Color::white());
  rt.Step(1.0f / 60);  // first frame uploads meshes and glyphs
  for (auto _ : state) {
    rs->DrawText("关卡 1  钥匙 2/3", 20, 20, 32, Color::white());
    rt.Step(1.0f / 60);
  }
  state.counters["draws"] = rs->drawCalls();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // The process's peak resident memory so far (driver, targets, textures, glyphs), in MB.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.SetLabel(rs->rendererInfo());
  rs->RequestScreenshot("/tmp/hh_bench_" + std::to_string(n) + (RenderSettings::shadows ? "" : "_noshadow") +
                        (revealed ? "_revealed" : "") + ".png");
  rt.Step(1.0f / 60);
  RenderSettings::Reset();
}
void BM_RenderFigures(benchmark::State& state) { RenderFigures(state, false); }
void BM_RenderFiguresRevealed(benchmark::State& state) { RenderFigures(state, true); }
// Args: figures, shadows on.
BENCHMARK(BM_RenderFigures)->Args({11, 1})->Args({200, 1})->Args({11, 0})->Args({200, 0})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RenderFiguresRevealed)->Args({11, 1})->Args({200, 1})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
