// Revenue per impression: the real-time event, and the threshold event once a format's sum
// reaches a dollar or a new day has begun since the last one.
#include "ads_fixture.h"
#include "engine/core/clock.h"
#include "engine/storage/player_prefs.h"
#include "game/services/analytics_revenue_ads.h"

namespace game::testing {
namespace {

class Revenue : public AdsFixture {
 protected:
  void SetUp() override {
    AdsFixture::SetUp();
    engine::Clock::SetFixed({2026, 12, 24, 12, 0, 0});
  }
  void TearDown() override {
    engine::Clock::UseSystem();
    AdsFixture::TearDown();
  }
  static void Pay(double revenue, AdFormat f = AdFormat::interstitial) {
    ImpressionData d{"US", "LocalAdNetwork", "interstitial_unit", "end_game_win", revenue, "interstitial"};
    AnalyticsRevenueAds::SendEvent(d, f);
  }
  std::vector<double> Thresholds() {
    std::vector<double> out;
    for (auto& e : Events("analytics"))
      if (e["name"] == "ad_impression_threshold") out.push_back(e["params"]["value"]);
    return out;
  }
};

TEST_F(Revenue, FortyCentsThenSeventySendOneThresholdOfAboutOneTenAndEmptyTheSum) {
  Pay(0.4);
  EXPECT_TRUE(Thresholds().empty());  // the first impression ever, below a dollar
  Pay(0.7);
  ASSERT_EQ(Thresholds().size(), 1u);
  EXPECT_NEAR(Thresholds()[0], 1.1, 1e-6);
  EXPECT_EQ(engine::PlayerPrefs::GetFloat("revenueAdinterstitial", -1), 0);
  EXPECT_EQ(engine::PlayerPrefs::GetString("time_login_check_revinterstitial"), "2026-12-24 12:00:00");
  // Each impression is reported at once too, with its own value and the eight parameters.
  auto ev = Events("analytics");
  ASSERT_EQ(ev[0]["name"], "ad_impression_zarvo");
  EXPECT_EQ(ev[0]["params"].size(), 8u);
  EXPECT_NEAR(ev[0]["params"]["value"].get<double>(), 0.4, 1e-9);
  EXPECT_EQ(ev[0]["params"]["ad_platform"], "applovin");
}

TEST_F(Revenue, FormatsKeepSumsOfTheirOwn) {
  Pay(0.6, AdFormat::interstitial);
  Pay(0.6, AdFormat::banner);
  EXPECT_TRUE(Thresholds().empty());
  EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat("revenueAdbanner", 0), 0.6f);
}

TEST_F(Revenue, AStoredDateDecidesWhetherASmallImpressionIsSentAtOnce) {
  struct Case {
    const char* stored;
    engine::DateTime now;
    bool sent;
  } cases[] = {
      {"2026-12-24 00:10:00", {2026, 12, 24, 23, 0, 0}, false},  // the same day
      {"2026-12-23 23:59:00", {2026, 12, 24, 0, 0, 1}, true},    // just after midnight
      {"12/20/2026 3:00:00 PM", {2026, 12, 24, 9, 0, 0}, true},  // days later, the other form
      {"", {2026, 12, 30, 9, 0, 0}, false},                     // empty: never passed
      {"not a date", {2026, 12, 24, 9, 0, 0}, true},            // unreadable: sent
  };
  for (const Case& k : cases) {
    engine::PlayerPrefs::DeleteAll();
    engine::PlayerPrefs::SetString("time_login_check_revinterstitial", k.stored);
    engine::Clock::SetFixed(k.now);
    size_t before = Thresholds().size();
    Pay(0.05);
    EXPECT_EQ(Thresholds().size() - before, k.sent ? 1u : 0u) << k.stored;
  }
}

}  // namespace
}  // namespace game::testing
