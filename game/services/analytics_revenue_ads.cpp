#include "game/services/analytics_revenue_ads.h"

#include "engine/core/clock.h"
#include "engine/storage/player_prefs.h"
#include "game/services/ad_analytics.h"

namespace game {

int AnalyticsRevenueAds::configMaxDaySendRevenue = 1;
float AnalyticsRevenueAds::minValueRevenue = 1.0f;

const char* AdFormatName(AdFormat f) {
  switch (f) {
    case AdFormat::interstitial: return "interstitial";
    case AdFormat::video_rewarded: return "video_rewarded";
    case AdFormat::banner: return "banner";
  }
  return "interstitial";
}

std::string AnalyticsRevenueAds::RevenueKey(AdFormat type) { return std::string("revenueAd") + AdFormatName(type); }
std::string AnalyticsRevenueAds::TimeKey(AdFormat type) { return std::string("time_login_check_rev") + AdFormatName(type); }

namespace {
engine::EventLog::Fields Params(const ImpressionData& d, double value) {
  return {{"ad_platform", "applovin"}, {"ad_source", d.NetworkName}, {"ad_unit_name", d.AdUnitIdentifier},
          {"currency", "USD"},         {"value", value},             {"placement", d.Placement},
          {"country_code", d.CountryCode}, {"ad_format", d.AdFormat}};
}
}  // namespace

void AnalyticsRevenueAds::SendEvent(const ImpressionData& data, AdFormat type) {
  SendEventRealtime(data, type);
  SendEventThreshold(data, type);
}

void AnalyticsRevenueAds::SendEventRealtime(const ImpressionData& data, AdFormat) {
  AdAnalytics::LogEvent("ad_impression_zarvo", Params(data, data.Revenue));
}

void AnalyticsRevenueAds::SendEventThreshold(const ImpressionData& data, AdFormat type) {
  using engine::PlayerPrefs;
  // The sum is kept at single precision, as it always was in the save.
  float total = PlayerPrefs::GetFloat(RevenueKey(type), 0.0f) + static_cast<float>(data.Revenue);
  engine::DateTime now = engine::Clock::Now();
  bool dayPassed = false;
  if (PlayerPrefs::HasKey(TimeKey(type))) {
    std::string last = PlayerPrefs::GetString(TimeKey(type), "");
    if (!last.empty()) {
      auto when = engine::DateTime::Parse(last);
      // A date that cannot be read sends the event rather than holding revenue back for ever.
      dayPassed = !when || now.ToSeconds() - when->Date().ToSeconds() >= int64_t{configMaxDaySendRevenue} * 86400;
    }
  } else {
    // No threshold event yet: the first impression ever counts from now, so it never sends one
    // below the threshold.
    dayPassed = now.ToSeconds() - now.Date().ToSeconds() >= int64_t{configMaxDaySendRevenue} * 86400;
  }
  if (!dayPassed && total < minValueRevenue) {
    PlayerPrefs::SetFloat(RevenueKey(type), total);
    return;
  }
  AdAnalytics::LogEvent("ad_impression_threshold", Params(data, total));
  PlayerPrefs::SetFloat(RevenueKey(type), 0.0f);
  PlayerPrefs::SetString(TimeKey(type), now.ToString());
}

}  // namespace game
