#pragma once
// A named spot of a level map (a pick-up, a weapon picker, a hiding box) for the level's
// spawners to find.
#include <string>

#include "engine/core/component.h"

namespace game {

class LevelMarker : public engine::Behaviour {
 public:
  std::string kind;  ///< what stands here: "Gold", "Key", "WeaponPicker", ...

  template <class V>
  void Fields(V& v) {
    v("kind", kind);
  }
};

}  // namespace game
