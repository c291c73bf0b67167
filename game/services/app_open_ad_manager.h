#pragma once
// The full-screen "app open" ad from the second mobile-ads SDK (a network of its own): shown
// when the game first gets one and when it returns from the background. Three unit ids are
// tried in order; a dismissed ad starts over from the first.
#include <functional>
#include <memory>
#include <string>

#include "engine/sdk/local_ad_network.h"

namespace game {

class AppOpenAdManager {
 public:
  /// Made on first use; lives for the run.
  static AppOpenAdManager& Instance();
  /// Forgets the instance and its SDK (tests).
  static void Reset();

  /// Starts the mobile-ads SDK; `done` runs from Tick once it is up.
  void Initialize(std::function<void()> done);
  void LoadAd();
  void ShowAdIfAvailable();
  bool IsAdAvailable() const { return !ad.empty(); }
  /// The return from the background: an ad unless a full-screen ad of the mediation was the
  /// reason for leaving; the next return may show one again.
  void OnReturnFromBackground();
  void Tick(double now);
  engine::LocalAdNetwork& Sdk() { return *sdk_; }

  std::string ad;  ///< the unit whose ad is loaded, or empty
  bool isShowingAd = false;
  int numberRequest = 0;
  bool isFirtShow = false;
  bool IsShowAds = true;
  std::string AD_UNIT_ID_1, AD_UNIT_ID_2, AD_UNIT_ID_3;
  /// The remote boolean "config_show_ads_inter".
  static bool configShowAdsInter;

 private:
  AppOpenAdManager();
  void Forget();
  std::unique_ptr<engine::LocalAdNetwork> sdk_;
  bool loading_ = false;
};

}  // namespace game
