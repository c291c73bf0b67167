#pragma once
// One slot of the lucky wheel: its prize's icon and, for coins, the amount. The slot is moved
// round the wheel's centre as the wheel turns, so its icon and number stay upright.
#include "engine/ui/widget.h"
#include "game/player_data/data_reward_lucky_wheel.h"

namespace game {

class DataTexture;

class RewardLuckyWheel {
 public:
  void Bind(engine::Widget& slot, engine::Widget& icon, engine::Widget& number);
  /// GOLD: the wheel coin and Amount. An owned item: a coin (the wheel coin for a hat, the
  /// plain one for a skin or pet) and NumberCoinReplace. Otherwise the item's icon alone.
  void Init(const DataRewardLuckyWheel& data, const DataTexture* icons);

  engine::Widget* root = nullptr;
  engine::Widget* txtNumberCoin = nullptr;
  engine::Widget* iconReward = nullptr;
};

}  // namespace game
