#pragma once
// A piece whose model changes: one object per level, only the current one shown.
#include <vector>

#include "game/house/item_room.h"

namespace engine {
class GameObject;
}

namespace game {

class ItemMesh : public ItemRoom {
 public:
  int GetMaxLevel() const override { return static_cast<int>(meshesList.size()) - 1; }
  /// A level it has no object for is refused with "Upgrade level invalid"; the look stays.
  void SetLevel(int level) override;

  std::vector<engine::GameObject*> meshesList;
  int level = 0;

  template <class V>
  void Fields(V& v) {
    v("meshesList", meshesList);
    v("level", level);
  }
};

}  // namespace game
