#pragma once
// One reward of the end-of-level ladder or of a popup that pays out an item or coins.
#include "game/game/game_types.h"

namespace game {

struct RewardEndGame {
  TypeEquipment Type = TypeEquipment::COIN;
  int Id = 0;                 ///< item number within its type
  int NumberWin = 0;          ///< wins needed (video spins on the lucky wheel) [Limit: >= 0]
  int NumberCoinReplace = 0;  ///< coins paid instead when the item is owned, or a coin reward's amount
  template <class V>
  void Fields(V& v) {
    v("Type", Type);
    v("Id", Id);
    v("NumberWin", NumberWin);
    v("NumberCoinReplace", NumberCoinReplace);
  }
};

}  // namespace game
