// Costs of the storage paths the game hits: cached reads, committed writes, record JSON.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/core/log.h"
#include "engine/storage/json_utility.h"
#include "engine/storage/player_prefs.h"

namespace {

using engine::JsonUtility;
using engine::PlayerPrefs;

// A sample record for the JSON benchmarks. Fields hands each member by name and reference to
// whatever visitor comes in, so one list can serve both writing the record and reading it back.
struct Progress {
  int level = 12;
  int kind = 1;
  int levelCountToBonus = 3;
  int bonusLevelIndex = 2;
  int displayLevel = 40;
  bool isKeyCollected = true;
  std::vector<int> unlocked = {1, 2, 3, 5, 8, 13};
  template <class V>
  void Fields(V& v) {
    v("level", level);
    v("kind", kind);
    v("levelCountToBonus", levelCountToBonus);
    v("bonusLevelIndex", bonusLevelIndex);
    v("displayLevel", displayLevel);
    v("isKeyCollected", isKeyCollected);
    v("unlocked", unlocked);
  }
};

// A store in a fresh folder under the temp dir (set TMPDIR to measure another disk).
class DiskStore {
 public:
  // mkdtemp fills in the XXXXXX inside tmpl itself, so the path is copied to dir only after the
  // call. The 200 seeded keys, key0 to key199, are what the read, write and open benchmarks work
  // on.
  DiskStore() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "hh_bench_XXXXXX").string();
    if (mkdtemp(tmpl.data())) dir = tmpl;
    PlayerPrefs::Open((dir / "prefs.db").string());
    for (int i = 0; i < 200; ++i) PlayerPrefs::SetInt("key" + std::to_string(i), i);
  }
  // Closes the store before its folder is deleted. The error_code overload keeps a failed delete
  // from throwing out of the destructor.
  ~DiskStore() {
    PlayerPrefs::Close();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::filesystem::path dir;
};

void BM_GetIntCached(benchmark::State& state) {
  DiskStore store;
  const std::string key = "key123";
  for (auto _ : state) benchmark::DoNotOptimize(PlayerPrefs::GetInt(key));
}
BENCHMARK(BM_GetIntCached);

void BM_SetIntCommitted(benchmark::State& state) {
  DiskStore store;
  int i = 0;
  for (auto _ : state) {
    // The remainder keeps writes on the seeded keys, so the store does not grow with the iteration
    // count: i = 201 writes 201 to key1.
    PlayerPrefs::SetInt("key" + std::to_string(i % 200), i);
    ++i;
  }
}
BENCHMARK(BM_SetIntCommitted)->Unit(benchmark::kMicrosecond);

void BM_SetStringInMemory(benchmark::State& state) {
  PlayerPrefs::OpenInMemory();
  const std::string value(200, 'v');
  for (auto _ : state) PlayerPrefs::SetString("DataLevel", value);
  PlayerPrefs::Close();
}
BENCHMARK(BM_SetStringInMemory);

void BM_OpenWith200Keys(benchmark::State& state) {
  DiskStore store;
  const std::string path = (store.dir / "prefs.db").string();
  for (auto _ : state) PlayerPrefs::Open(path);
}
BENCHMARK(BM_OpenWith200Keys)->Unit(benchmark::kMicrosecond);

void BM_RecordToJson(benchmark::State& state) {
  Progress p;
  for (auto _ : state) benchmark::DoNotOptimize(JsonUtility::ToJson(p));
}
BENCHMARK(BM_RecordToJson);

void BM_RecordFromJson(benchmark::State& state) {
  // The text comes from a default record, so every pass overwrites p with the values it already
  // holds and repeats the same work.
  const std::string text = JsonUtility::ToJson(Progress{});
  Progress p;
  for (auto _ : state) benchmark::DoNotOptimize(JsonUtility::FromJsonOverwrite(text, p));
}
BENCHMARK(BM_RecordFromJson);

}  // namespace

BENCHMARK_MAIN();
