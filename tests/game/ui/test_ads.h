#pragma once
// An ad manager over a local ad network that fills every load at once, or none: the screens'
// tests ask it for rewarded videos of 0.5 s. A second call takes over from the first.
#include <functional>

#include "engine/content/settings.h"
#include "engine/core/runtime.h"
#include "engine/core/game_object.h"
#include "engine/sdk/local_ad_network.h"
#include "game/services/ad_manager.h"
#include "game/services/ad_overlay.h"
#include "game/services/max_mediation_controller.h"

namespace game::testing {

/// `step` runs one frame of the fixture's game.
inline AdManager* MakeTestAds(engine::Runtime& rt, const std::function<void()>& step, bool available) {
  engine::Settings::Set("adNetwork", {{"fillRate", available ? 1 : 0},
                                      {"loadLatencySeconds", 0},
                                      {"rewardedSeconds", 0.5},
                                      {"interstitialSeconds", 0.5}});
  engine::Settings::Set("ads", {{"rewardedAdUnitId", "00000000000000a2"}, {"interstitialAdUnitId", "00000000000000a1"}});
  engine::LocalAdNetwork::Reset();
  AdOverlay::Reset();
  rt.BeginBuild();
  auto* go = engine::GameObject::Create("Ads");
  auto* ads = go->AddComponent<AdManager>();
  rt.EndBuild(go);
  ads->Init();
  for (int i = 0; i < 3; ++i) step();
  return ads;
}

/// Turns the network's videos on or off from now on, a load tried at once (no back-off wait).
inline void SetTestVideos(AdManager* ads, bool available) {
  engine::Settings::Set("adNetwork", {{"fillRate", available ? 1 : 0},
                                      {"loadLatencySeconds", 0},
                                      {"rewardedSeconds", 0.5},
                                      {"interstitialSeconds", 0.5}});
  engine::LocalAdNetwork::Get().SetConfig(engine::AdNetworkConfig::FromSettings());
  if (ads && ads->MaxMediation) ads->MaxMediation->LoadRewardedAd();
}

inline void ResetTestAds() {
  engine::LocalAdNetwork::Reset();
  AdOverlay::Reset();
  engine::Settings::Reset();
}

}  // namespace game::testing
