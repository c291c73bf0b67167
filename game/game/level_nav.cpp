#include "game/game/level_nav.h"

namespace game {

bool LevelNav::SamplePosition(engine::Vector3 p, float, engine::Vector3& found) {
  found = p;
  return true;
}

}  // namespace game
