#pragma once
// One lucky-wheel slot.
#include "game/game/game_types.h"

namespace game {

struct DataRewardLuckyWheel {
  TypeGift Type = TypeGift::GOLD;
  int IdType = 0;             ///< item id for item prizes
  int Amount = 0;             ///< coins for GOLD [Limit: >= 0]
  int NumberCoinReplace = 0;  ///< coins paid instead when the item is owned [Limit: >= 0]
  template <class V>
  void Fields(V& v) {
    v("Type", Type);
    v("IdType", IdType);
    v("Amount", Amount);
    v("NumberCoinReplace", NumberCoinReplace);
  }
};

}  // namespace game
