/*
 * Repeats a video request until the ad manager gives an answer other than "no video" or the time
 * runs out. Start makes the first try, Step adds up time and triggers the later ones, and End
 * closes the wait on every outcome. Without regular Step calls a first "no video" leaves the
 * overlay up.
 */
#include "game/ui/rewarded_video_request.h"

#include "game/services/ad_manager.h"
#include "game/services/analytics.h"
#include "game/ui/popup_dialog_canvas.h"
#include "game/ui/waiting_canvas.h"

namespace game {

void RewardedVideoRequest::Start(std::string placement, std::function<void(int)> onRewarded, std::function<void()> onFailed) {
  // A second Start during a wait is ignored, along with its callbacks.
  if (active_) return;
  placement_ = std::move(placement);
  onRewarded_ = std::move(onRewarded);
  onFailed_ = std::move(onFailed);
  active_ = true;
  elapsed_ = 0;
  nextAsk_ = 0;
  WaitingCanvas::ShowWaiting();
  Ask();
}

void RewardedVideoRequest::Step(float dt) {
  if (!active_) return;
  elapsed_ += dt;
  // The small tolerance lets frame times that add up to just under 0.5 still count as 0.5.
  if (elapsed_ + 1e-4f >= nextAsk_) Ask();
}

void RewardedVideoRequest::Ask() {
  // The callback holds a weak token and its own copy of the payee, never this object, so it can
  // arrive after destruction or after another Start.
  std::weak_ptr<bool> alive = alive_;
  std::function<void(int)> pay = onRewarded_;
  RewardAdStatus s = AdManager::ShowAdsRewardOrStandIn(
      [alive, pay](int amount) {
        if (!alive.expired() && pay) pay(amount);
      },
      placement_, true);
  if (s == RewardAdStatus::NoVideoNoInterstitialReward) {
    // Tries fall due at 0, 0.5, 1, 1.5 and 2 s; the one at 2 s is the last.
    if (elapsed_ + 1e-4f < GIVE_UP_AFTER) {
      nextAsk_ += RETRY_EVERY;
      return;
    }
    End();
    if (PopupDialogCanvas::Instance) PopupDialogCanvas::Instance->Show("No Video!");
    Analytics::LogEventByName("Monetize_no_reward");
    Analytics::LogEventByName("Monetize_no_reward_no_interstitial");
    if (onFailed_) onFailed_();
    return;
  }
  End();
  if (s == RewardAdStatus::NoInternet) {
    if (PopupDialogCanvas::Instance) PopupDialogCanvas::Instance->Show("No Internet!");
    Analytics::LogEventByName("Monetize_reward_no_internet");
    Analytics::LogEventByName("Monetize_interstitial_no_internet");
    if (onFailed_) onFailed_();
  }
}

void RewardedVideoRequest::End() {
  active_ = false;
  WaitingCanvas::HideWaiting();
}

}  // namespace game
