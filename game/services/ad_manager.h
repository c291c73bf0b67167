#pragma once
// The one door through which the game asks for ads: rewarded videos for the screens' video
// buttons, interstitials between levels, the banner. It decides between a rewarded video, a
// fallback interstitial and no ad, logs the monetisation events that go with each, and hands
// the reward back to the caller. The ad work itself is the mediation controller's.
#include <functional>
#include <string>

#include "engine/core/component.h"
#include "game/game/game_types.h"
#include "game/services/i_ads_manager.h"

namespace game {

class MaxMediationController;

/// Full-screen ad kinds passed as `id`.
enum AdsId : int { ADS_NONE = 0, ADS_INTERSTITIAL = 1, ADS_REWARDED_VIDEO = 2, ADS_REWARDED_INTERSTITIAL = 4 };

class AdManager : public engine::Behaviour, public IAdsManager {
 public:
  static AdManager* Instance();
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  /// Starts the mediation (once, at game start).
  void Init();

  RewardAdStatus ShowAdsReward(RewardCallback OnRewarded, const std::string& placement, bool isAutoLog) override;
  /// The same through the live instance; without one there is no video.
  static RewardAdStatus ShowAdsRewardOrStandIn(RewardCallback onRewarded, const std::string& placement, bool isAutoLog);

  bool ShowInterstitial(const std::string& placement, int id) override;
  bool ShowInterstitial(const std::string& placement, int id, Callback onOpened, Callback onClosed,
                        Callback onLeavingApplication, RewardCallback onGetReward) override;
  bool IsInterstitialLoaded(int id) override;
  /// Whether a rewarded video is ready; when not, starts loading the fallback format.
  bool IsReady();
  void RegisterInterstitialListener(Callback onOpened, Callback onClosed, Callback onLeavingApplication,
                                    RewardCallback onGetReward) override;
  bool ShowBanner(int bannerId) override;
  bool HideBanner(int bannerId) override;
  bool HideInterstitial(int) override { return false; }
  void RegisterBannerListener(Callback, Callback, Callback) override {}
  // Nothing in the game calls these; they say so rather than answer something made up.
  float GetBannerWidth() override;
  float GetBannerHeight() override;
  void LoadInterstitial(int adsId, bool isRefresh) override;
  void OnBack() override;

  MaxMediationController* MaxMediation = nullptr;
  Callback onLoaded;
  std::function<void(const std::string&)> onFailedToLoad;
  Callback onOpening, onClosed, onLeavingApplication;
  RewardCallback onGetReward;
  bool initialised = false;

  template <class V>
  void Fields(V&) {}

 private:
  bool duplicate_ = false;
};

}  // namespace game
