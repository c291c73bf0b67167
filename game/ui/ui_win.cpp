/*
 * Pays out a won level's coins, then closes itself and asks the game manager to load a level. Init
 * must run for each win: it sets the amount, re-enables the buttons and restarts the bar and
 * timers. Either button sets decided_, which locks out the other; the plain one pays at once,
 * while the other waits for the video's answer in OnRewardVideo and is unlocked again if no video
 * comes. Both payouts end in GoLobby, whose countdown runs in OnUpdate while the screen is shown.
 */
#include "game/ui/ui_win.h"

#include "game/game/game_manager.h"
#include "game/player_data/profile.h"
#include "game/services/ad_manager.h"
#include "game/ui/popup_dialog_canvas.h"
#include "game/ui/waiting_canvas.h"

namespace game {

void UiWin::OnCreate() {
  btnCollectGold = &Button("btnCollectGold");
  btnX3Coin = &Button("btnX3Coin");
  txtValue = &Text("txtValue");
  txtCoin = &Text("txtCoin");
  txtCoinBonus = &Text("txtCoinBonus");
  objFx = &W("objFx", engine::WidgetKind::Text);
  forceBar.Bind(Image("handle"));
  OnClick(*btnCollectGold, [this] { OnClickBtnNoThank(); });
  OnClick(*btnX3Coin, [this] { OnClickBtnX3Coin(); });
}

void UiWin::Init(int g) {
  gold = g;
  GameManager* gm = GameManager::Instance;
  // Used here for the preview in txtCoinBonus: 40 coins show +200 on a Bonus level and +120 on
  // others. OnRewardVideo overwrites it with the bar's value before paying.
  ratioBonus = gm && gm->GetDataLevel().levelType == LevelType::Bonus ? 5 : 3;
  objFx->SetActive(false);
  txtCoin->text = "获取 " + std::to_string(gold);
  txtCoinBonus->text = "+" + std::to_string(gold * ratioBonus);
  btnX3Coin->SetActive(true);
  decided_ = false;
  paidCoins = 0;
  EnableButtons(true);
  forceBar.Restart();
  fxIn_ = 0.5f;
  lobbyIn_ = -1;
}

void UiWin::EnableButtons(bool on) {
  btnCollectGold->interactable = on;
  btnX3Coin->interactable = on;
}

void UiWin::OnClickBtnNoThank() {
  // The first tap decides: in the half second before the screen closes, the other button
  // must not pay a second time.
  if (decided_) return;
  decided_ = true;
  EnableButtons(false);
  forceBar.StopRunning();
  if (GameManager* gm = GameManager::Instance; gm && gm->GetProfile()) gm->GetProfile()->AddGold(gold, "end_game");
  paidCoins = gold;
  GoLobby(true);
}

void UiWin::OnClickBtnX3Coin() {
  if (decided_) return;
  decided_ = true;
  EnableButtons(false);
  forceBar.StopRunning();
  // Raised before the request, so that a callback run within the call still finds the overlay up
  // and takes it down.
  WaitingCanvas::ShowWaiting();
  RewardAdStatus s = AdManager::ShowAdsRewardOrStandIn(
      [this](int amount) {
        WaitingCanvas::HideWaiting();
        OnRewardVideo(amount);
      },
      "video_x3_gold_end_game", true);
  if (s == RewardAdStatus::ShowInterstitialReward) {
    // An interstitial stood in for the video: it pays nothing, so the choice is the player's again.
    WaitingCanvas::HideWaiting();
    decided_ = false;
    EnableButtons(true);
    forceBar.running = true;
    return;
  }
  if (s == RewardAdStatus::NoVideoNoInterstitialReward || s == RewardAdStatus::NoInternet) {
    WaitingCanvas::HideWaiting();
    if (PopupDialogCanvas::Instance)
      PopupDialogCanvas::Instance->Show(s == RewardAdStatus::NoInternet ? "No Internet!" : "No Video!");
    // No video came: the player may still collect, or try again.
    decided_ = false;
    EnableButtons(true);
    forceBar.running = true;
  }
}

void UiWin::OnRewardVideo(int amount) {
  if (amount <= 0 && !isShow) return;
  btnX3Coin->SetActive(false);
  btnCollectGold->interactable = false;
  // The bar was told to stop at the tap, so the payout uses the value it held then, not the
  // previewed ratio.
  ratioBonus = forceBar.GetValue();
  if (GameManager* gm = GameManager::Instance; gm && gm->GetProfile())
    gm->GetProfile()->AddGold(ratioBonus * gold, "video_reward_end_game");
  paidCoins = ratioBonus * gold;
  GoLobby(false);
}

void UiWin::GoLobby(bool isShowInter) {
  showInter_ = isShowInter;
  lobbyIn_ = 0.5f;
}

void UiWin::OnUpdate(float dt) {
  if (!isShow) return;
  forceBar.Step(dt);
  txtValue->text = "+" + std::to_string(forceBar.GetValue() * gold);
  // Both timers count only while positive, so each fires once per start: at 0.2 s a frame, 0.5
  // goes to 0.3, 0.1 and -0.1, and fires on the third.
  if (fxIn_ > 0 && (fxIn_ -= dt) <= 0) objFx->SetActive(true);
  if (lobbyIn_ > 0 && (lobbyIn_ -= dt) <= 0) {
    Show(false, true);
    GameManager* gm = GameManager::Instance;
    if (!gm) return;
    if (showInter_) gm->ShowInterAdsEndGame("end_game_win");
    gm->LoadLevel();
  }
}

}  // namespace game
