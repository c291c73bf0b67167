#pragma once
// A piece that is either there or not: hidden at level 0, shown from level 1 on.
#include "game/house/item_room.h"

namespace game {

class ItemEquip : public ItemRoom {
 public:
  int GetMaxLevel() const override { return 1; }
  void SetLevel(int level) override;

  template <class V>
  void Fields(V&) {}
};

}  // namespace game
