#pragma once
// The lucky wheel's slots and the free rewards reached by counting spins.
#include <vector>

#include "game/player_data/data_reward_lucky_wheel.h"
#include "game/player_data/reward_end_game.h"

namespace game {

class DataLuckyWheel {
 public:
  int NumberSpinDaily = 3;  ///< video spins per day [Limit: >= 0]
  std::vector<DataRewardLuckyWheel> ListDataRewrds;
  std::vector<RewardEndGame> ListDataReceiveFrees;
  /// A uniformly random slot in [0, slots); -1 when the wheel has no slot.
  int GetIdLuckyWheel() const;
  template <class V>
  void Fields(V& v) {
    v("NumberSpinDaily", NumberSpinDaily);
    v("ListDataRewrds", ListDataRewrds);
    v("ListDataReceiveFrees", ListDataReceiveFrees);
  }
};

}  // namespace game
