// Navigation bake time of each shipped level map, from scene load to a ready mesh, and the
// whole load of generated maps by size.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/content/content.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/nav/nav_mesh_system.h"
#include "game/game/content_registration.h"
#include "game/game/level_map.h"

namespace {

void BakeLevel(benchmark::State& state, std::string path) {
  engine::Log::SetEcho(false);
  engine::Runtime rt;
  engine::ContentDatabase db;
  game::RegisterGameContent();
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  game::LevelMap map;
  std::vector<game::LevelMapError> errors;
  if (!game::LevelMapParser::Parse(ss.str(), map, errors)) {
    state.SkipWithError("map does not parse");
    return;
  }
  auto scene = game::LevelMapParser::ToScene(map);
  rt.BeginBuild();
  engine::GameObject* root = nullptr;
  for (auto& o : scene["objects"]) root = db.BuildObject(o, nullptr, path);
  rt.EndBuild(root);
  auto* nav = engine::NavMeshSystem::Get();
  for (auto _ : state) {
    nav->ClearMemoryCache();
    if (!nav->Bake()) state.SkipWithError("bake failed");
  }
  state.counters["tiles"] = nav->tileCount();
  state.counters["cells"] = map.Width() * map.Height();
}

// A walled square of `side` cells (or a one-cell corridor `side` long), two spawns.
std::string GeneratedMap(int side, bool corridor) {
  int w = side, h = corridor ? 3 : side;
  std::string grid;
  for (int r = 0; r < h; ++r) {
    std::string row(static_cast<size_t>(w), r == 0 || r == h - 1 ? '#' : '.');
    row.front() = row.back() = '#';
    if (r == 1) row[1] = row[3] = 'S';
    grid += row + "\n";
  }
  return "groups: Human 1, Monster 1\n---\n" + grid;
}

// The whole load of a map, parse to a ready navigation mesh. Cells per second staying level
// across sizes up to the check's limit (200 x 200) is what "near-linear in area" means here.
void LoadGeneratedMap(benchmark::State& state, bool corridor) {
  engine::Log::SetEcho(false);
  const std::string text = GeneratedMap(static_cast<int>(state.range(0)), corridor);
  int cells = 0;
  for (auto _ : state) {
    engine::Runtime rt;
    engine::ContentDatabase db;
    game::RegisterGameContent();
    game::LevelMap map;
    std::vector<game::LevelMapError> errors;
    if (!game::LevelMapParser::Parse(text, map, errors)) {
      state.SkipWithError("map does not parse");
      return;
    }
    cells = map.Width() * map.Height();
    auto scene = game::LevelMapParser::ToScene(map);
    rt.BeginBuild();
    engine::GameObject* root = nullptr;
    for (auto& o : scene["objects"]) root = db.BuildObject(o, nullptr, "generated.map");
    rt.EndBuild(root);
    auto* nav = engine::NavMeshSystem::Get();
    nav->ClearMemoryCache();
    if (!nav->Bake()) state.SkipWithError("bake failed");
  }
  state.counters["cells"] = cells;
  state.counters["cells_per_s"] = benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK_CAPTURE(LoadGeneratedMap, square, false)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LoadGeneratedMap, corridor, true)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

int RegisterLevels() {
  for (auto& e : std::filesystem::directory_iterator(std::string(HH_CONTENT_DIR) + "/levels"))
    if (e.path().extension() == ".map")
      benchmark::RegisterBenchmark(("Bake/" + e.path().stem().string()).c_str(), BakeLevel, e.path().string())
          ->Unit(benchmark::kMillisecond);
  return 0;
}
int registered = RegisterLevels();

}  // namespace

BENCHMARK_MAIN();
