#pragma once
// The level's view of the navigation mesh: nearest mesh point within a distance. Answers
// the point itself when no mesh is baked.
#include "engine/math/math.h"

namespace game {

class LevelNav {
 public:
  static bool SamplePosition(engine::Vector3 p, float maxDistance, engine::Vector3& found);
};

}  // namespace game
