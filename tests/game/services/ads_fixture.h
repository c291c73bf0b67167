/*
 * Shared set-up for the ad tests, which run in simulated time at 60 frames per second. SetUp puts
 * preferences, random seed, settings, network and event log in place before it makes the runtime,
 * and TearDown takes the runtime down before the rest. A test that needs other network behaviour
 * calls Network before MakeAds, then moves time with Step or Run. Results are read from the
 * network's request list or parsed back from the event log.
 */
#pragma once
// An ad manager with its mediation over a local ad network, in a runtime of its own, with the
// event log written to a file the test reads back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/settings.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/diag/event_log.h"
#include "engine/sdk/local_ad_network.h"
#include "engine/storage/player_prefs.h"
#include "game/services/ad_manager.h"
#include "game/services/game_service.h"
#include "game/services/ad_overlay.h"
#include "game/services/app_open_ad_manager.h"
#include "game/services/max_mediation_controller.h"

namespace game::testing {

// The ids differ so that LoadTimes can tell the requests of one ad format from those of another.
inline constexpr const char* INTER_UNIT = "00000000000000a1";
inline constexpr const char* VIDEO_UNIT = "00000000000000a2";
inline constexpr const char* BANNER_UNIT = "00000000000000a3";

class AdsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::PlayerPrefs::OpenInMemory();
    engine::PlayerPrefs::DeleteAll();
    // A fixed seed makes draws from engine::Random repeat from run to run.
    engine::Random::InitState(5);
    engine::Settings::Reset();
    engine::Settings::Set("ads", {{"interstitialAdUnitId", INTER_UNIT},
                                  {"rewardedAdUnitId", VIDEO_UNIT},
                                  {"bannerAdUnitId", BANNER_UNIT},
                                  {"rewardedInterstitialAdUnitId", "placeholder"},
                                  {"appOpenAdUnitId1", "ca-app-pub-1111111111111111/1111111111"},
                                  {"appOpenAdUnitId2", "ca-app-pub-1111111111111111/2222222222"},
                                  {"appOpenAdUnitId3", "ca-app-pub-1111111111111111/3333333333"}});
    // By default loads are filled without delay; tests override this where they need failures or
    // waiting.
    Network(1, 0);
    // The process id and test name keep tests that run in parallel from sharing one file.
    events = std::filesystem::temp_directory_path() /
             ("ads_test_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".jsonl");
    engine::EventLog::Open(events.string());
    GameService::AnalyticsInitialized = true;  // analytics is up, as it is once the game has started
    rt = std::make_unique<engine::Runtime>();
  }
  void TearDown() override {
    // The runtime goes first, while the log, network and preferences that its objects were made
    // with are still there.
    rt.reset();
    GameService::AnalyticsInitialized = false;
    engine::EventLog::Close();
    std::filesystem::remove(events);
    // These are static and would otherwise carry their state into the next test.
    engine::LocalAdNetwork::Reset();
    AppOpenAdManager::Reset();
    AdOverlay::Reset();
    engine::LocalAttribution::Reset();
    engine::Settings::Reset();
    engine::PlayerPrefs::Close();
  }
  /// The network's settings for the next one made; `extra` members are added.
  void Network(double fill, double latency, nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json n = {{"fillRate", fill}, {"loadLatencySeconds", latency}, {"interstitialSeconds", 1},
                        {"rewardedSeconds", 2}, {"appOpenSeconds", 1}};
    // update overwrites equal keys, so `extra` can replace a default as well as add a member.
    n.update(extra);
    engine::Settings::Set("adNetwork", n);
    engine::LocalAdNetwork::Reset();
  }
  AdManager* MakeAds(bool init = true) {
    rt->BeginBuild();
    auto* go = engine::GameObject::Create("AdManager");
    AdManager* a = go->AddComponent<AdManager>();
    rt->EndBuild(go);
    if (init) a->Init();
    // With zero latency these frames are enough for the first loads, so a test can show an ad
    // right after this call. With a longer latency the test has to run on first.
    Step(3);
    return a;
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) rt->Step(1.0f / 60.0f);
  }
  // Adding 0.5 rounds to the nearest frame, so 1.1 s is 66 frames even if the product falls just
  // short of 66.
  void Run(double seconds) { Step(static_cast<int>(seconds * 60 + 0.5)); }
  engine::LocalAdNetwork& Sdk() { return engine::LocalAdNetwork::Get(); }

  // Reads the whole file again at each call, so the result goes back to SetUp and keeps the order
  // of writing.
  std::vector<nlohmann::json> Events(const std::string& type) {
    std::vector<nlohmann::json> out;
    std::ifstream in(events);
    for (std::string line; std::getline(in, line);) {
      auto j = nlohmann::json::parse(line);
      if (j["type"] == type) out.push_back(j);
    }
    return out;
  }
  /// The analytics events by name, leaving out the revenue events every impression sends.
  std::vector<std::string> AnalyticsNames() {
    std::vector<std::string> out;
    // rfind with position 0 matches at the start only, which makes it a prefix test.
    for (auto& e : Events("analytics"))
      if (e["name"].get<std::string>().rfind("ad_impression", 0) != 0) out.push_back(e["name"]);
    return out;
  }
  /// Times of the network's load requests for `unit`.
  std::vector<double> LoadTimes(const std::string& unit) {
    std::vector<double> out;
    for (auto& r : Sdk().requests())
      if (r.what == "load" && r.unitId == unit) out.push_back(r.at);
    return out;
  }

  // Made with the fixture, so it already captures during SetUp and is still there after the
  // runtime is gone.
  engine::LogCapture log;
  std::unique_ptr<engine::Runtime> rt;
  std::filesystem::path events;
};

}  // namespace game::testing
