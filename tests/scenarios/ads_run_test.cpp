// Headless runs over a half-filling ad network: which ads the log shows, the back-off of
// failed loads, and revenue that adds up; and "no internet" flipped from a script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "scenario_run.h"

namespace {

namespace fs = std::filesystem;
using scenario::Events;
using scenario::RunGame;

// Plays the executable headless in a temporary folder made for each test and judges it by its exit
// status, its event log and the prefs it saved. One test keeps the first run that rewarded a video
// and reads that single log three times, for ad placements, for the spacing of failed loads and
// for revenue. The revenue pass also reads the save, so the log and the data folder must come from
// the same run. The other test works through scripts, one that cuts the connection in play and
// three that must be refused.
class AdRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("hidehunt-ads-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The unnamed stream closes at the end of this statement, so the settings are fully on disk
    // before a run opens them.
    std::ofstream(dir / "half.json") << R"({"adNetwork": {"fillRate": 0.5, "fillRateInterstitial": -1,
      "fillRateBanner": -1, "fillRateAppOpen": -1, "loadLatencySeconds": 1, "failureRate": 0.1,
      "rewardedSeconds": 5, "interstitialSeconds": 3, "appOpenSeconds": 3, "bannerRefreshSeconds": 30}})";
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Prefs(const std::string& key) {
    // Starts the executable again on the same data folder. A key that was never saved makes it
    // fail and reads as "0", so the revenue sum counts nothing kept for it.
    auto r = RunGame("--data-dir " + (dir / "data").string() + " prefs get " + key);
    return r.status == 0 ? r.out : "0";
  }
  fs::path dir;
};

TEST_F(AdRuns, AHalfFillingNetworkShowsPlacedAdsBacksOffAndItsRevenueAddsUp) {
  std::vector<nlohmann::json> ev;
  for (int seed : {3, 5, 7}) {
    // Each seed starts as a new install. Revenue left in the save by an earlier seed would be
    // missing from this run's log and spoil the sum at the end.
    fs::remove_all(dir / "data");
    auto r = RunGame("--headless --autoplay --seed " + std::to_string(seed) + " --levels 8 --settings " +
                     (dir / "half.json").string() + " --data-dir " + (dir / "data").string() + " --events " +
                     (dir / "ev").string());
    ASSERT_EQ(r.status, 0) << r.out;
    ev = Events(dir / "ev");
    bool video = std::any_of(ev.begin(), ev.end(), [](auto& e) { return e["type"] == "ad" && e["status"] == "rewarded"; });
    // Stopping here leaves ev and the data folder describing the same run. If no seed qualifies,
    // the last run stays and the rewarded count below fails.
    if (video) break;  // a seed whose bot took a video
  }
  std::map<std::string, int> shown;
  for (auto& e : ev) {
    EXPECT_FALSE(e["type"] == "log" && e["severity"] == "error") << e.dump();
    if (e["type"] != "ad" || e["status"] != "shown") continue;
    std::string format = e["format"], placement = e["placement"];
    ++shown[format];
    if (format == "rewarded") {
      // rfind with position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(placement.rfind("video_", 0), 0u) << e.dump();
    }
    if (format == "interstitial") {
      EXPECT_TRUE(placement == "end_game_win" || placement == "end_game_lose" || placement.rfind("video_", 0) == 0)
          << e.dump();
    }
  }
  // Indexing the map creates a 0 for a format that was not seen, so a missing format fails the
  // check instead of throwing.
  EXPECT_GT(shown["interstitial"], 0);
  EXPECT_GT(shown["rewarded"], 0);

  // Failed rewarded loads in a row wait 2, 4, 8 … seconds (plus the second a load takes).
  int pairs = 0;
  // A negative time means that no failure has been seen since the last success.
  double last = -1;
  int inARow = 0;
  for (auto& e : ev) {
    if (e["type"] != "ad" || e["format"] != "rewarded") continue;
    if (e["status"] == "load_failed") {
      double t = e["t"];
      if (inARow > 0 && last >= 0) {
        // inARow still counts only the failures before this one: the second failure comes 2 + 1 =
        // 3 seconds after the first, the third 4 + 1 = 5 after the second. The exponent stops at
        // 6, so from the seventh failure on the gap stays at 64 + 1 = 65.
        EXPECT_NEAR(t - last, std::pow(2, std::min(6, inARow)) + 1, 0.05) << "failure " << inARow + 1;
        ++pairs;
      }
      last = t;
      ++inARow;
    } else if (e["status"] == "loaded" || e["status"] == "shown") {
      // A success ends the streak, and the next failure has no earlier one to be measured from.
      inARow = 0;
      last = -1;
    }
  }
  // With no two failures in a row the loop above would have checked nothing.
  EXPECT_GT(pairs, 0);

  // Every impression is reported at once; the threshold events and what is still summed in the
  // save account for all of it.
  std::map<std::string, double> realtime, threshold;
  for (auto& e : ev) {
    if (e["type"] != "analytics") continue;
    if (e["name"] == "ad_impression_zarvo") realtime[e["params"]["ad_format"]] += e["params"]["value"].get<double>();
    if (e["name"] == "ad_impression_threshold") threshold[e["params"]["ad_format"]] += e["params"]["value"].get<double>();
  }
  // Guards against a sum that holds only because both sides are zero.
  ASSERT_GT(realtime["interstitial"], 0);
  // The analytics name of a format comes first, the ending of its save key second. They differ for
  // videos: video_reward is kept under revenueAdvideo_rewarded.
  const std::pair<const char*, const char*> formats[] = {
      {"interstitial", "interstitial"}, {"video_reward", "video_rewarded"}, {"banner", "banner"}};
  for (auto [text, key] : formats) {
    double kept = std::atof(Prefs(std::string("revenueAd") + key).c_str());
    // A format that sent no threshold event reads 0 there, so its whole revenue must still be in
    // the save.
    EXPECT_NEAR(threshold[text] + kept, realtime[text], 1e-4) << text;
  }
}

TEST_F(AdRuns, AScriptTurnsTheInternetOffAndTheReviveSaysSo) {
  // Seed 3's tutorial is lost standing still (as the revive runs show); offline, its video
  // button answers "No Internet!" and nothing revives.
  std::ofstream(dir / "s") << "until LOBBY 30\nwait 1.5\ntap UiMainLobby/btnHide\nuntil END_GAME 120\n"
                              "setting internetReachable false\nwait 2\ntap UiLose/btnSkipLevel\nwait 1\n"
                              "tap PopupDialogCanvas/btnClose\nquit\n";
  auto r = RunGame("--headless --seed 3 --data-dir " + (dir / "data").string() + " --events " + (dir / "ev").string() +
                   " --script " + (dir / "s").string());
  // This also proves that the dialog opened, because a tap on a widget that is not shown fails the
  // run.
  ASSERT_EQ(r.status, 0) << r.out;
  bool offline = false;
  for (auto& e : Events(dir / "ev")) {
    offline |= e["type"] == "ad" && e["status"] == "no_internet" && e["placement"] == "video_reward_revive";
    EXPECT_FALSE(e["type"] == "state" && e["state"] == "REVIVE");
  }
  EXPECT_TRUE(offline);

  // A missing value, a value that is not JSON and a three-part name are refused with status 2, the
  // status for bad input, not the 1 of a step that fails in play.
  for (const char* bad : {"setting internetReachable\n", "setting internetReachable {nope\n", "setting a.b.c 1\n"}) {
    std::ofstream(dir / "bad") << bad;
    auto b = RunGame("--headless --data-dir " + (dir / "data").string() + " --script " + (dir / "bad").string());
    EXPECT_EQ(b.status, 2) << bad << b.out;
  }
}

}  // namespace
