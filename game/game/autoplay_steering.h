#pragma once
// The built-in player's steering in play, shared by the executable's autoplay and the level
// benchmark: a human runs from the nearest monster (turning along a wall when cornered), a
// monster runs at the nearest human, whom its weapon's sight then strikes. It works the
// movement stick as a player's thumb would.
#include "engine/math/math.h"

namespace game {

class AutoplaySteering {
 public:
  /// One frame's stick for the current level's player; nothing without a living player.
  void Steer();

 private:
  engine::Vector3 lastPosition_;
};

}  // namespace game
