#pragma once
// The ordered end-of-level reward ladder; the stored "CurrentRewardEndGame" points into it.
#include <vector>

#include "game/player_data/reward_end_game.h"

namespace game {

class DataRewardEndGame {
 public:
  std::vector<RewardEndGame> Datas;
  template <class V>
  void Fields(V& v) {
    v("Datas", Datas);
  }
};

}  // namespace game
