#pragma once
// The game's only contact with the ad mediation SDK (the local ad network): loads and shows
// interstitials, rewarded videos and the banner, reloads each after a show or with a back-off
// after a failure, hands rewards to the ad manager and turns every paid impression into
// revenue analytics.
//
// Keys and unit ids are settings (member "ads"), never code, and never written to a log.
#include <cstdint>
#include <string>

#include "engine/core/component.h"
#include "engine/sdk/local_ad_network.h"

namespace game {

class AdManager;

/// Which formats a build uses (flags).
enum TypeAdsMax : int32_t { Inter = 1, Banner = 2, Reward = 4, Inter_Reward = 8, MRec = 16 };

/// The identifiers of the ad services, read from the "ads" setting.
struct AdIds {
  std::string sdkKey, headerBiddingAppKey, bannerSlotId;
  std::string InterstitialAdUnitId, RewardedAdUnitId, BannerAdUnitId, RewardedInterstitialAdUnitId, MRecAdUnitId;
  std::string appOpenAdUnitIds[3];
  static AdIds FromSettings();
};

class MaxMediationController : public engine::Behaviour {
 public:
  static constexpr int MAX_BACKOFF_EXPONENT = 6;  ///< the back-off stops growing at 64 s

  void Update() override;
  void OnDestroy() override;

  void Init();
  bool IsInitialised() const { return initialised_; }

  void LoadInterstitial();
  bool IsLoadInterstitial() const;
  void ShowInterstitial(const std::string& placement);

  void LoadRewardedAd();
  bool IsLoadRewardedAd() const;
  void ShowRewardedAd(const std::string& placeId);

  void LoadRewardedInterstitialAd();
  bool IsRewardedInterstitialAdReady() const;
  void ShowRewardedInterstitialAd(const std::string& placeId);

  bool ShowBanner();
  void HideBanner();
  void ToggleBannerVisibility();
  void ToggleMRecVisibility();
  bool IsBannerOnScreen() const;

  /// Seconds until a failed load is tried again after `failuresInARow` failures: 2, 4, … 64.
  static double RetryDelay(int failuresInARow);
  /// Runs the SDK's clock and the pending reloads (Update does this with real time).
  void Tick(double now);

  AdManager* adsManager = nullptr;
  int32_t TypeAdsUse = Inter | Banner | Reward;
  bool isBannerShowing = false;
  bool isMRecShowing = false;
  int interstitialRetryAttempt = 0;
  int rewardedRetryAttempt = 0;
  int rewardedInterstitialRetryAttempt = 0;
  /// The header-bidding answer attached to the banner ("amazon_ad_response" or "amazon_ad_error").
  std::string bannerLocalExtraParameter;
  AdIds ids;

  template <class V>
  void Fields(V& v) {
    v("TypeAdsUse", TypeAdsUse);
  }

 private:
  void OnSdkInitialised();
  void SetupInterstitial();
  void SetupRewarded();
  void SetupBanner();
  void RequestBannerBid();
  void ScheduleRetry(int& attempt, double& retryAt);
  void SendRevenue(const engine::AdInfo& info, const char* formatText, int adFormat);

  bool initialised_ = false;
  bool bannerCreated_ = false;
  bool bannerLogged_ = false;
  double interstitialRetryAt_ = -1, rewardedRetryAt_ = -1;
  double bidDoneAt_ = -1;
};

}  // namespace game
