#pragma once
// Entry point for advertising. The mediation stand-in comes later; this keeps the calls the
// game flow makes and answers "not shown" for interstitials.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "game/game/game_types.h"

namespace game {


class AdManager : public engine::Behaviour {
 public:
  static AdManager* Instance();
  void Awake() override;
  void OnDestroy() override;

  void Init();
  void ShowBanner(int bannerId);
  /// Answers whether an interstitial was shown.
  bool ShowInterstitial(const std::string& placement, int interstitialId);

  /// Asks for a rewarded video. Until the mediation comes, a local stand-in answers: the
  /// "rewardedVideo" member of content/settings.json ({"available": bool, "delaySeconds": s})
  /// decides whether one is there, and an available one pays `onRewarded(1)` after the delay
  /// (real time, so a paused game still gets it).
  RewardAdStatus ShowAdsReward(std::function<void(int)> onRewarded, const std::string& placement, bool isShowWaiting);
  /// The same through the live instance; without one there is no video.
  static RewardAdStatus ShowAdsRewardOrStandIn(std::function<void(int)> onRewarded, const std::string& placement,
                                               bool isShowWaiting);
  void Update() override;

  bool initialised = false;
  bool rewardedAvailable = true;
  float rewardedDelaySeconds = 0.5f;
  bool bannerShown = false;

  template <class V>
  void Fields(V&) {}

 private:
  struct Pending {
    float dueAt = 0;
    std::function<void(int)> pay;
  };
  std::vector<Pending> pending_;
  void LoadSettings();
};

}  // namespace game
