#pragma once
// What a pick-up is: its kind and the effect it carries. A data asset shared by every
// pick-up made from it; two parameters are equal when they describe the same effect.
#include "game/game/game_types.h"

namespace game {

struct CollectibleParameter {
  CollectibleType type = CollectibleType::Gold;
  int amount = 1;                ///< units of the resource [Limit: >= 0]
  float duration = 0.0f;         ///< seconds the effect lasts; 0 = permanent [Limit: >= 0]
  float firstSpawnDelay = 0.0f;  ///< seconds after the level starts before it shows [Limit: >= 0]

  bool operator==(const CollectibleParameter& o) const {
    return type == o.type && amount == o.amount && duration == o.duration;
  }

  template <class V>
  void Fields(V& v) {
    v("type", type);
    v("amount", amount);
    v("duration", duration);
    v("firstSpawnDelay", firstSpawnDelay);
  }
};

}  // namespace game
