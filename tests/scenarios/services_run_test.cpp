// The services in a real run of the game: events kept in the data folder while offline and
// posted by a later run, and remote configuration read from a local file into the save.
#include <gtest/gtest.h>

#include <mutex>

#include "scenario_run.h"
#include "support/loopback_server.h"

namespace fs = std::filesystem;

namespace {

struct ServicesRun : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    dir = fs::path(HH_BINARY_DIR) / ("services_run_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { if (!HasFailure()) fs::remove_all(dir); }
  scenario::Result Run(const nlohmann::json& settings, const std::string& events, double seconds) {
    std::ofstream((dir / "settings.json").string()) << settings.dump();
    return scenario::RunGame("--headless --seed 3 --max-seconds " + std::to_string(seconds) + " --data-dir " + (dir / "d").string() +
                             " --settings " + (dir / "settings.json").string() + " --events " + (dir / events).string());
  }
  std::vector<std::string> AnalyticsIn(const std::string& events) {
    std::vector<std::string> out;
    for (auto& e : scenario::Events(dir / events))
      if (e["type"] == "analytics") out.push_back(e.dump());
    return out;
  }
};

TEST_F(ServicesRun, EventsKeptOfflineArePostedByALaterRun) {
  auto r = Run({{"analytics_url", ""}}, "offline.jsonl", 3);
  ASSERT_EQ(r.status, 0) << r.out;
  size_t logged = AnalyticsIn("offline.jsonl").size();
  ASSERT_GE(logged, 2u) << "the start-up's user properties";
  std::string queued = scenario::ReadFile(dir / "d" / "analytics" / "queue.jsonl");
  EXPECT_EQ(static_cast<size_t>(std::count(queued.begin(), queued.end(), '\n')), logged);

  testsupport::LoopbackServer collector;
  std::mutex mutex;
  std::vector<nlohmann::json> received;
  collector.server().Post("/collect", [&](const httplib::Request& q, httplib::Response& res) {
    auto body = nlohmann::json::parse(q.body, nullptr, false);
    std::lock_guard lock(mutex);
    if (body.is_object() && body["events"].is_array())
      for (auto& e : body["events"]) received.push_back(e);
    res.set_content("{}", "application/json");
  });
  ASSERT_TRUE(collector.Start());
  // Game time runs far ahead of real time headless: a long run leaves the post time to land.
  r = Run({{"analytics_url", collector.Url("/collect")}}, "online.jsonl", 300);
  ASSERT_EQ(r.status, 0) << r.out;
  std::lock_guard lock(mutex);
  ASSERT_EQ(received.size(), logged + AnalyticsIn("online.jsonl").size());
  EXPECT_EQ(received[0]["name"], "user_property");
  EXPECT_EQ(received[0]["params"]["key"], "last_login");
  EXPECT_EQ(scenario::ReadFile(dir / "d" / "analytics" / "queue.jsonl"), "") << "all taken by the collector";
}

TEST_F(ServicesRun, RemoteConfigurationFromALocalFileIsKeptInTheSave) {
  std::ofstream((dir / "remote.json").string()) << R"({"config_show_rate_game": 9})";
  auto r = Run({{"remote_config_url", (dir / "remote.json").string()}}, "events.jsonl", 2);
  ASSERT_EQ(r.status, 0) << r.out;
  auto got = scenario::RunGame("--data-dir " + (dir / "d").string() + " prefs get ZarvoRemoteConfigCache");
  ASSERT_EQ(got.status, 0) << got.out;
  auto cache = nlohmann::json::parse(got.out);
  EXPECT_EQ(cache["values"]["config_show_rate_game"], "9");
  // A scheme other than http(s) is refused with a warning in the log, and the run goes on.
  // (A new installation: the saved answer is young enough to be used without asking.)
  fs::remove_all(dir / "d");
  r = Run({{"remote_config_url", "file:///etc/passwd"}, {"promo_url", "ftp://x"}}, "refused.jsonl", 2);
  ASSERT_EQ(r.status, 0) << r.out;
  bool warned = false;
  for (auto& e : scenario::Events(dir / "refused.jsonl"))
    warned |= e["type"] == "log" && e["text"].get<std::string>().find("refused") != std::string::npos;
  EXPECT_TRUE(warned);
}

}  // namespace
