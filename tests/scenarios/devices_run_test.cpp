// The device levels played by the headless executable: the coin level and the canal level,
// with their holes, puddles, fires and hideouts, run through play without a content or
// run-time error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "scenario_run.h"

namespace {

namespace fs = std::filesystem;

class DeviceLevels : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("hh_devices_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    scenario::CopyContentWithLevelTime(dir / "content", 20);
  }
  void TearDown() override { fs::remove_all(dir); }
  /// Plays `map` as the first level a new player meets.
  void AsFirstLevel(const std::string& map) {
    fs::copy_file(dir / "content/levels" / map, dir / "content/levels/tutorial_1.map", fs::copy_options::overwrite_existing);
  }
  fs::path dir;
};

TEST_F(DeviceLevels, CoinAndCanalLevelsPlayThroughWithoutErrors) {
  for (const char* map : {"level_4.map", "level_5.map"}) {
    AsFirstLevel(map);
    fs::remove_all(dir / "data");
    auto r = scenario::RunGame("--headless --autoplay --levels 2 --seed 3 --content " + (dir / "content").string() +
                               " --data-dir " + (dir / "data").string() + " --events " + (dir / "ev").string());
    ASSERT_EQ(r.status, 0) << map << "\n" << r.out;
    int starts = 0, ends = 0;
    for (auto& e : scenario::Events(dir / "ev")) {
      starts += e["type"] == "level_start";
      ends += e["type"] == "level_end";
      if (e["type"] == "log") {
        EXPECT_NE(e["severity"], "Error") << map << ": " << e.dump();
      }
    }
    EXPECT_EQ(starts, 2) << map;
    EXPECT_EQ(ends, 2) << map;
  }
}

}  // namespace
