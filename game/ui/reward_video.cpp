/*
 * Makes a single request for a rewarded video, with the waiting overlay lowered by the reward
 * callback or, when no video is coming, straight after the answer.
 */
#include "game/ui/reward_video.h"

#include "game/services/ad_manager.h"
#include "game/ui/popup_dialog_canvas.h"
#include "game/ui/waiting_canvas.h"

namespace game {

RewardAdStatus RequestRewardVideo(std::function<void(int)> onRewarded, const std::string& placement) {
  WaitingCanvas::ShowWaiting();
  RewardAdStatus s = AdManager::ShowAdsRewardOrStandIn(
      [onRewarded = std::move(onRewarded)](int amount) {
        // The overlay goes first, before the caller's callback can change screens.
        WaitingCanvas::HideWaiting();
        if (onRewarded) onRewarded(amount);
      },
      placement, true);
  if (!VideoComing(s)) {
    WaitingCanvas::HideWaiting();
    if (PopupDialogCanvas::Instance)
      PopupDialogCanvas::Instance->Show(s == RewardAdStatus::NoInternet ? "No Internet!" : "No Video!");
  }
  return s;
}

}  // namespace game
