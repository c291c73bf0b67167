#pragma once
// The watch-a-video button every reward screen shares: the waiting overlay while the video
// comes up, and "No Video!" or "No Internet!" when none can play.
#include <functional>
#include <string>

#include "game/game/game_types.h"

namespace game {

/// Asks for a rewarded video with `placement`; `onRewarded` gets the ad's amount when it pays.
RewardAdStatus RequestRewardVideo(std::function<void(int)> onRewarded, const std::string& placement);

/// Whether a request answered with a video that will (or may) pay.
inline bool VideoComing(RewardAdStatus s) {
  return s != RewardAdStatus::NoVideoNoInterstitialReward && s != RewardAdStatus::NoInternet;
}

}  // namespace game
