#pragma once
// One chest of the chest popup: a key opens it for coins, or, after a video refilled the keys,
// once per opening for the popup's prize.
#include "engine/ui/canvas.h"
#include "game/player_data/reward_end_game.h"

namespace game {

class PopupChestKey;

class ItemChest {
 public:
  /// Finds the chest's widgets in the popup's layout: btnChestN, imgIconRewardN,
  /// objRewardCoinN, txtAmountCoinN and objLightN for chest `index` N.
  void Bind(engine::Canvas& canvas, int index);
  void Init(PopupChestKey* popup, const RewardEndGame& reward);
  void OnClickBtnChest();

  engine::Widget* btnChest = nullptr;
  engine::Widget* imgIconReward = nullptr;
  engine::Widget* objRewardCoin = nullptr;
  engine::Widget* txtAmountCoin = nullptr;
  engine::Widget* objLight = nullptr;
  PopupChestKey* popupChestKey = nullptr;
  RewardEndGame reward;
  int paidCoins = 0;  ///< coins this chest paid when opened

 private:
  float iconX_ = 0;  ///< where the layout puts the prize icon, beside its coins
};

}  // namespace game
