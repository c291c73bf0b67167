#pragma once
// What the services' tests share: an in-memory save, a data folder of the test's own, the
// event log in a file of the test's own and read back as JSON, and a runtime to step.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/settings.h"
#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "engine/diag/event_log.h"
#include "engine/net/file_cache.h"
#include "engine/net/http.h"
#include "engine/storage/player_prefs.h"

namespace servicestest {

class ServicesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::PlayerPrefs::OpenInMemory();
    engine::PlayerPrefs::DeleteAll();
    engine::Settings::Reset();
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dataDir = std::filesystem::path(HH_BINARY_DIR) / ("services_data_" + name);
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    engine::FileCache::SetDataFolder(dataDir.string());
    eventsPath = (dataDir / "events.jsonl").string();
    ASSERT_TRUE(engine::EventLog::Open(eventsPath));
    engine::Clock::SetFixed({2026, 3, 1, 12, 0, 0});
  }
  void TearDown() override {
    engine::Http::Shutdown();
    engine::EventLog::Close();
    engine::Clock::UseSystem();
    engine::Settings::Reset();
    std::filesystem::remove_all(dataDir);
  }
  /// The event log's lines of `type` so far.
  std::vector<nlohmann::json> Lines(const std::string& type) {
    // The log is read by closing it; it is opened again afresh, the lines read kept here.
    engine::EventLog::Close();
    std::ifstream in(eventsPath);
    std::string line;
    while (std::getline(in, line)) seen.push_back(nlohmann::json::parse(line));
    in.close();
    engine::EventLog::Open(eventsPath);
    std::vector<nlohmann::json> out;
    for (auto& j : seen)
      if (j["type"] == type) out.push_back(j);
    return out;
  }
  /// The names of the "analytics" lines so far.
  std::vector<std::string> AnalyticsNames() {
    std::vector<std::string> out;
    for (auto& j : Lines("analytics")) out.push_back(j["name"].get<std::string>());
    return out;
  }
  std::filesystem::path dataDir;
  std::string eventsPath;
  std::vector<nlohmann::json> seen;
  engine::Runtime rt;
};

}  // namespace servicestest
