/*
 * Runs the lose screen as a small timed state machine. Show resets it, OnUpdate fills the bar
 * until the offer lapses, and the reward callback starts a short countdown whose end hides the
 * screen and calls GameManager's Revive. The flag reviving_ shuts both buttons from the reward
 * until the next opening.
 */
#include "game/ui/ui_lose.h"

#include <algorithm>

#include "game/game/game_manager.h"
#include "game/services/ad_manager.h"
#include "game/ui/popup_dialog_canvas.h"
#include "game/ui/waiting_canvas.h"

namespace game {

void UiLose::OnCreate() {
  btnRetry = &Button("btnRetry");
  btnSkipLevel = &Button("btnSkipLevel");
  imgSkipLevelBg = &Image("imgSkipLevelBg");
  reviveBar = &Image("reviveBar");
  txtHint = &Text("txtHint");
  OnClick(*btnRetry, [this] { OnClickBtnRetry(); });
  OnClick(*btnSkipLevel, [this] { OnClickBtnRevive(); });
}

void UiLose::Show(bool isShown, bool isHideMain) {
  UICanvas::Show(isShown, isHideMain);
  // Hiding stops here; the state is reset at the next opening, including a countdown left
  // unfinished.
  if (!isShow) return;
  SetReviveOffered(true);
  imgSkipLevelBg->fillAmount = 0;
  elapsed_ = 0;
  filling_ = true;
  reviving_ = false;
  reviveIn_ = -1;
}

// The window's clock and the hint that offers the video go with the button: left alone they
// read as an offer that is no longer there.
void UiLose::SetReviveOffered(bool offered) {
  btnSkipLevel->SetActive(offered);
  reviveBar->SetActive(offered);
  txtHint->SetActive(offered);
}

void UiLose::OnClickBtnRetry() {
  if (reviving_) return;
  Show(false, true);
  GameManager* gm = GameManager::Instance;
  if (!gm) return;
  gm->ShowInterAdsEndGame("end_game_lose");
  gm->LoadLevel();
}

void UiLose::OnClickBtnRevive() {
  if (imgSkipLevelBg->fillAmount >= 1 || reviving_) return;
  WaitingCanvas::ShowWaiting();
  RewardAdStatus s = AdManager::ShowAdsRewardOrStandIn(
      [this](int amount) {
        WaitingCanvas::HideWaiting();
        if (amount <= 0 && !isShow) return;
        reviving_ = true;
        reviveIn_ = 0.2f;
      },
      "video_reward_revive", true);
  // An interstitial standing in for the video pays nothing: nothing to wait for.
  if (s == RewardAdStatus::ShowInterstitialReward) WaitingCanvas::HideWaiting();
  // Only these two results get the popup. For the others, apart from the interstitial, the waiting
  // screen stays until the callback hides it.
  if (s != RewardAdStatus::NoVideoNoInterstitialReward && s != RewardAdStatus::NoInternet) return;
  WaitingCanvas::HideWaiting();
  if (PopupDialogCanvas::Instance)
    PopupDialogCanvas::Instance->Show(s == RewardAdStatus::NoInternet ? "No Internet!" : "No Video!");
}

void UiLose::OnUpdate(float dt) {
  if (!isShow) return;
  if (filling_) {
    elapsed_ += dt;
    // 4 s into the 10 s window gives 0.4; the min keeps the last step from passing 1.
    imgSkipLevelBg->fillAmount = std::min(1.0f, elapsed_ / REVIVE_WINDOW_SECONDS);
    if (imgSkipLevelBg->fillAmount >= 1) {
      filling_ = false;
      SetReviveOffered(false);
    }
  }
  // The first test keeps the idle -1 from counting down and lets the revive fire only once: 0.2 at
  // 0.1 s a frame reaches 0 on the second frame.
  if (reviveIn_ > 0 && (reviveIn_ -= dt) <= 0) {
    Show(false, true);
    if (GameManager::Instance) GameManager::Instance->Revive();
  }
}

}  // namespace game
