#pragma once
// Every paid ad impression becomes analytics: at once ("ad_impression_zarvo"), and summed per
// format until the sum reaches a threshold or a new day begins ("ad_impression_threshold").
// The running sums and the time of the last threshold event are kept in the player's prefs.
#include <string>

namespace game {

/// The formats whose revenue is summed; their names are part of the stored keys.
enum class AdFormat { interstitial = 0, video_rewarded = 1, banner = 2 };
const char* AdFormatName(AdFormat f);

struct ImpressionData {
  std::string CountryCode;
  std::string NetworkName;
  /// The unit's role ("interstitial_unit", …), not its id: unit ids are never logged.
  std::string AdUnitIdentifier;
  std::string Placement;
  double Revenue = 0;  ///< US dollars
  std::string AdFormat;  ///< "interstitial", "video_reward" or "banner"
};

class AnalyticsRevenueAds {
 public:
  static void SendEvent(const ImpressionData& data, AdFormat type);
  static void SendEventRealtime(const ImpressionData& data, AdFormat type);
  static void SendEventThreshold(const ImpressionData& data, AdFormat type);

  // The remote configuration's values and their defaults.
  static int configMaxDaySendRevenue;  ///< "config_max_day_send_revenue" [Limit: >= 0]
  static float minValueRevenue;        ///< "min_value_revenue", US dollars

  static std::string RevenueKey(AdFormat type);
  static std::string TimeKey(AdFormat type);
};

}  // namespace game
