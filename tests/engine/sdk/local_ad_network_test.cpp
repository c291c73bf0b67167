// The local ad network: what fills, when answers arrive, and what an impression pays.
#include <gtest/gtest.h>

#include <memory>

#include "engine/content/settings.h"
#include "engine/core/log.h"
#include "engine/sdk/local_ad_network.h"

namespace engine {
namespace {

// Sixteen hex digits are a shape the network accepts as an ad unit, unlike "placeholder" further
// down.
const std::string UNIT = "0123456789abcdef";

// Settings and LocalAdNetwork keep state outside the instances, so TearDown resets both; otherwise
// one test's reachability or rates would leak into the next.
class Network : public ::testing::Test {
 protected:
  void TearDown() override {
    Settings::Reset();
    LocalAdNetwork::Reset();
  }
  /// A network up and running at time 0.
  static std::unique_ptr<LocalAdNetwork> Make(AdNetworkConfig c, uint64_t seed = 1) {
    auto n = std::make_unique<LocalAdNetwork>(c, seed);
    n->Initialize("key", "user", nullptr);
    // Update takes an absolute time, not a step, which is why the tests pass Now() plus the
    // seconds they want to elapse.
    n->Update(c.loadLatencySeconds);
    return n;
  }
  /// Loads `unit` `times` times in a row and counts the fills.
  static int Fills(LocalAdNetwork& n, int times) {
    int fills = 0;
    AdUnitCallbacks cb;
    cb.onLoaded = [&](const AdInfo&) { ++fills; };
    n.SetCallbacks(UNIT, cb);
    double t = n.Now();
    for (int i = 0; i < times; ++i) {
      n.Load(UNIT, AdUnitFormat::Interstitial);
      // Moving the clock by exactly one latency lets each load be answered before the next one is
      // requested.
      n.Update(t += n.config().loadLatencySeconds);
      // Showing each filled ad once is also what lets the caller expect as many impressions as
      // fills.
      if (n.IsReady(UNIT)) n.Show(UNIT, "p");  // frees the unit for the next load
    }
    return fills;
  }
  LogCapture log;
};

TEST_F(Network, FillsAboutItsRateAndTheSameSeedFillsTheSameLoads) {
  AdNetworkConfig c;
  c.fillRate = 0.5;
  c.loadLatencySeconds = 0.5;
  auto a = Make(c, 42), b = Make(c, 42), other = Make(c, 43);
  int fa = Fills(*a, 400), fb = Fills(*b, 400), fo = Fills(*other, 400);
  EXPECT_EQ(fa, fb);
  // 400 loads at a rate of 0.5 average 200 fills with a standard deviation of 10, so 40 allows
  // four deviations. The seeds are fixed, so the counts repeat from run to run.
  EXPECT_NEAR(fa, 200, 40);
  EXPECT_NEAR(fo, 200, 40);
  EXPECT_EQ(a->impressions(), fa);
  // Each fill was shown once, so the total is the fill count times the price of one interstitial.
  EXPECT_NEAR(a->revenueTotal(), fa * c.revenueInterstitial, 1e-9);
}

TEST_F(Network, AnAnswerWaitsForTheLatencyAndFailsWithoutInternetOrAValidUnit) {
  AdNetworkConfig c;
  c.loadLatencySeconds = 2;
  // The two units with a slash differ only in their last part: ten digits are accepted, five are
  // refused.
  struct Case {
    std::string unit;
    bool reachable;
    const char* error;  ///< nullptr: it fills
  } cases[] = {
      {UNIT, true, nullptr},
      {UNIT, false, "no internet"},
      {"placeholder", true, "invalid ad unit"},
      {"ca-app-pub-1234567890123456/1234567890", true, nullptr},
      {"ca-app-pub-1234567890123456/12345", true, "invalid ad unit"},
  };
  for (const Case& k : cases) {
    Settings::Set("internetReachable", k.reachable);
    auto made = Make(c);
    LocalAdNetwork& n = *made;
    std::string failed;
    bool loaded = false;
    AdUnitCallbacks cb;
    cb.onLoaded = [&](const AdInfo&) { loaded = true; };
    cb.onLoadFailed = [&](const std::string& e) { failed = e; };
    n.SetCallbacks(k.unit, cb);
    n.Load(k.unit, AdUnitFormat::Interstitial);
    // The latency is 2 seconds, so nothing may arrive at 1.9; the further 0.1 below completes it.
    n.Update(n.Now() + 1.9);
    // Failures have to wait as well: a malformed unit or a missing connection is reported when the
    // answer is due, not from inside Load.
    EXPECT_FALSE(loaded || !failed.empty()) << k.unit;
    n.Update(n.Now() + 0.1);
    EXPECT_EQ(loaded, k.error == nullptr) << k.unit;
    // When a fill is expected, the empty string checks that no failure message came along with it.
    EXPECT_EQ(failed, k.error ? k.error : "") << k.unit;
  }
}

TEST_F(Network, LoadsBeforeTheSdkIsUpFail) {
  // Constructed directly instead of through Make, so Initialize is never called. The refusal still
  // reaches the caller through onLoadFailed.
  LocalAdNetwork n(AdNetworkConfig{}, 1);
  std::string failed;
  AdUnitCallbacks cb;
  cb.onLoadFailed = [&](const std::string& e) { failed = e; };
  n.SetCallbacks(UNIT, cb);
  n.Load(UNIT, AdUnitFormat::Rewarded);
  n.Update(5);
  EXPECT_EQ(failed, "the SDK is not initialised");
}

TEST_F(Network, ARewardedAdPaysItsRewardOnlyWhenWatchedToTheEnd) {
  for (bool watched : {true, false}) {
    auto made = Make(AdNetworkConfig{});
    LocalAdNetwork& n = *made;
    std::function<void(bool, bool)> close;
    // The presenter only stores the close function, so the ad stays on screen until the test calls
    // it. That leaves room to check IsShowing and a second Show.
    n.SetPresenter([&](const AdInfo&, std::function<void(bool, bool)> c) { close = std::move(c); });
    std::vector<std::string> calls;
    AdUnitCallbacks cb;
    cb.onDisplayed = [&](const AdInfo& i) { calls.push_back("displayed " + i.placement); };
    cb.onRevenuePaid = [&](const AdInfo&) { calls.push_back("paid"); };
    cb.onRewardReceived = [&](const AdInfo&) { calls.push_back("reward"); };
    cb.onHidden = [&](const AdInfo&) { calls.push_back("hidden"); };
    n.SetCallbacks(UNIT, cb);
    n.Load(UNIT, AdUnitFormat::Rewarded);
    n.Update(n.Now() + 1);
    ASSERT_TRUE(n.Show(UNIT, "video_reward_revive"));
    EXPECT_TRUE(n.IsShowing(UNIT));
    EXPECT_FALSE(n.Show(UNIT, "again"));  // one showing ad is not shown twice
    close(watched, false);
    // Revenue is paid for the display whether or not the user stays to the end. Only the reward
    // depends on the first argument of close, and it must come before hidden, so a game knows the
    // outcome by the time the ad is gone.
    std::vector<std::string> want = {"displayed video_reward_revive", "paid"};
    if (watched) want.push_back("reward");
    want.push_back("hidden");
    EXPECT_EQ(calls, want);
    EXPECT_FALSE(n.IsReady(UNIT));  // spent
  }
}

// The stored close function outlives the network that handed it out. Calling it afterwards must
// neither touch the destroyed object nor fire its callbacks, so hidden stays at 0.
TEST_F(Network, AnAdStillOnScreenWhenItsNetworkGoesClosesIntoNothing) {
  auto n = Make(AdNetworkConfig{});
  std::function<void(bool, bool)> close;
  int hidden = 0;
  n->SetPresenter([&](const AdInfo&, std::function<void(bool, bool)> c) { close = std::move(c); });
  AdUnitCallbacks cb;
  cb.onHidden = [&](const AdInfo&) { ++hidden; };
  n->SetCallbacks(UNIT, cb);
  n->Load(UNIT, AdUnitFormat::Interstitial);
  n->Update(n->Now() + 1);
  ASSERT_TRUE(n->Show(UNIT, "end_game_win"));
  n.reset();
  close(true, false);  // the overlay's countdown ends after the run's network is gone
  EXPECT_EQ(hidden, 0);
}

TEST_F(Network, ADisplayFailureNeitherShowsNorPays) {
  AdNetworkConfig c;
  // A rate of 1 makes the display fail whatever the seed draws.
  c.failureRate = 1;
  auto made = Make(c);
  LocalAdNetwork& n = *made;
  bool failed = false, displayed = false;
  AdUnitCallbacks cb;
  cb.onDisplayFailed = [&](const std::string&) { failed = true; };
  cb.onDisplayed = [&](const AdInfo&) { displayed = true; };
  n.SetCallbacks(UNIT, cb);
  n.Load(UNIT, AdUnitFormat::Interstitial);
  n.Update(n.Now() + 1);
  // Show returns true even here: the loaded ad was accepted for showing, and the failure is
  // reported separately through onDisplayFailed.
  EXPECT_TRUE(n.Show(UNIT, "end_game_win"));
  EXPECT_TRUE(failed);
  EXPECT_FALSE(displayed);
  EXPECT_EQ(n.impressions(), 0);
}

TEST_F(Network, AShownBannerCountsAnImpressionAtEachRefreshAndRetriesAFailedLoad) {
  AdNetworkConfig c;
  c.bannerRefreshSeconds = 30;
  // Nothing fills at first, so the banner is switched on with no ad to display and no impression
  // to count.
  c.fillRate = 0;
  auto made = Make(c);
  LocalAdNetwork& n = *made;
  n.Load(UNIT, AdUnitFormat::Banner);
  n.ShowBanner(UNIT, true);
  n.Update(n.Now() + 1);
  EXPECT_EQ(n.impressions(), 0);
  c.fillRate = 1;
  // The running network picks up the new rate, so the retry at the next refresh can fill without a
  // second call to Load.
  n.SetConfig(c);
  n.Update(n.Now() + 30);  // the strip asks again, and the answer comes a second later
  n.Update(n.Now() + 1);
  EXPECT_EQ(n.impressions(), 1);
  n.Update(n.Now() + 30);
  EXPECT_EQ(n.impressions(), 2);
  n.ShowBanner(UNIT, false);
  // Sixty seconds would cover two refresh periods, so an unchanged count shows that a hidden
  // banner earns nothing.
  n.Update(n.Now() + 60);
  EXPECT_EQ(n.impressions(), 2);
}

TEST_F(Network, SettingsOutOfRangeKeepTheirDefaultsWithAWarning) {
  // Each value is judged separately: 1.5 is above the range and "often" is not a number, so those
  // two fall back with a warning each, while the valid latency of 3 is kept.
  Settings::Set("adNetwork", {{"fillRate", 1.5}, {"loadLatencySeconds", 3}, {"failureRate", "often"}});
  AdNetworkConfig c = AdNetworkConfig::FromSettings();
  EXPECT_EQ(c.fillRate, 1);
  EXPECT_EQ(c.loadLatencySeconds, 3);
  EXPECT_EQ(c.failureRate, 0);
  EXPECT_GE(log.Count(LogSeverity::Warning), 2);
  // Turning rewarded video off forces a rate of 0 for that format alone. Interstitials still
  // report 1, the default that replaced the rejected 1.5.
  Settings::Set("rewardedVideo", {{"available", false}});
  EXPECT_EQ(AdNetworkConfig::FromSettings().FillRateOf(AdUnitFormat::Rewarded), 0);
  EXPECT_EQ(AdNetworkConfig::FromSettings().FillRateOf(AdUnitFormat::Interstitial), 1);
}

}  // namespace
}  // namespace engine
