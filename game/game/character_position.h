#pragma once
#include "engine/math/math.h"

namespace game {

/// A world position where a level may place a character.
struct CharacterPosition {
  engine::Vector3 position;  ///< world position, units

  engine::Vector3 Position() const { return position; }

  template <class V>
  void Fields(V& v) {
    v("position", position);
  }
};

}  // namespace game
