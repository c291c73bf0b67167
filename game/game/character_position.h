#pragma once
#include <cmath>
#include <limits>

#include "engine/math/math.h"

namespace game {

/// A world position where a level may place a character, and optionally the way it faces.
struct CharacterPosition {
  engine::Vector3 position;  ///< world position, units
  /// Heading in degrees about +y (0 faces +z); unset (NaN) leaves the level's default facing.
  float facing = std::numeric_limits<float>::quiet_NaN();

  engine::Vector3 Position() const { return position; }
  bool HasFacing() const { return std::isfinite(facing); }

  template <class V>
  void Fields(V& v) {
    v("position", position);
    v("facing", facing);
  }
};

}  // namespace game
