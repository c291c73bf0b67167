#pragma once
// One shop entry: which item, and how it is unlocked.
#include "game/game/game_types.h"

namespace game {

struct DataShop {
  int idSkin = 0;  ///< item id within its list's type
  TypeUnlockSkin typeUnlock = TypeUnlockSkin::NONE;
  int numberVideoUnlock = 0;  ///< videos needed [Limit: >= 0]
  int numberCoinUnlock = 0;   ///< coins needed [Limit: >= 0]
  int levelUnlock = 0;        ///< display level needed [Limit: >= 0]
  template <class V>
  void Fields(V& v) {
    v("idSkin", idSkin);
    v("typeUnlock", typeUnlock);
    v("numberVideoUnlock", numberVideoUnlock);
    v("numberCoinUnlock", numberCoinUnlock);
    v("levelUnlock", levelUnlock);
  }
};

}  // namespace game
