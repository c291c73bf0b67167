#pragma once
// The win screen: collect the level's coins, or multiply them by the force bar after a video.
#include "game/ui/force_bar.h"
#include "game/ui/ui_canvas.h"

namespace game {

class UiWin : public UICanvas {
 public:
  void OnCreate() override;
  void OnUpdate(float dt) override;
  void Init(int gold);
  void OnClickBtnNoThank();
  void OnClickBtnX3Coin();
  void OnRewardVideo(int amount);

  engine::Widget* btnCollectGold = nullptr;
  engine::Widget* btnX3Coin = nullptr;
  engine::Widget* txtValue = nullptr;
  engine::Widget* txtCoin = nullptr;
  engine::Widget* txtCoinBonus = nullptr;
  engine::Widget* objFx = nullptr;
  ForceBar forceBar;
  int gold = 0;
  int ratioBonus = 3;
  int paidCoins = 0;  ///< what the last payout added, for the summary and tests

 private:
  void EnableButtons(bool on);
  void GoLobby(bool isShowInter);
  bool decided_ = false;  ///< a button was tapped: the other one no longer pays
  float fxIn_ = -1, lobbyIn_ = -1;
  bool showInter_ = false;
};

}  // namespace game
