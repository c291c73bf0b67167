// Navigation bake time of each shipped level map, from scene load to a ready mesh.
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
