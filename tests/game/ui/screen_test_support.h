#pragma once
// What the screens' tests share: a shipped layout loaded into their event system, and an ad
// manager over a local ad network that fills every load at once, or none (rewarded videos and
// interstitials of 0.5 s).
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/content/settings.h"
#include "engine/core/runtime.h"
#include "engine/core/game_object.h"
#include "engine/sdk/local_ad_network.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_layout.h"
#include "game/services/ad_manager.h"
#include "game/services/ad_overlay.h"
#include "game/services/max_mediation_controller.h"

namespace game::testing {

/// content/ui/`screen`.json added to `ui`; a layout that does not load fails the test.
inline engine::Canvas* LoadScreenLayout(engine::UiSystem& ui, const std::string& screen) {
  std::string e;
  auto c = engine::LoadCanvasFile(std::string(HH_CONTENT_DIR) + "/ui/" + screen + ".json", e);
  if (!c) {
    ADD_FAILURE() << e;
    return nullptr;
  }
  return ui.Add(std::move(c));
}

/// `step` runs one frame of the fixture's game. `interstitialOnly`: no video fills, interstitials do.
inline AdManager* MakeTestAds(engine::Runtime& rt, const std::function<void()>& step, bool available,
                              bool interstitialOnly = false) {
  engine::Settings::Set("adNetwork", {{"fillRate", available ? 1 : 0},
                                      {"fillRateRewarded", interstitialOnly ? 0 : -1},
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
