#pragma once
#include <string>

#include "engine/math/math.h"

namespace game {

/// A look for a level: the sky it is drawn under.
struct MapEnvironment {
  std::string skybox;  ///< sky material name
  engine::Color topColor{0.32f, 0.55f, 0.92f, 1};      ///< sky overhead
  engine::Color horizonColor{0.80f, 0.88f, 0.96f, 1};  ///< sky at the horizon; the fog takes it too
  engine::Color bottomColor{0.55f, 0.60f, 0.55f, 1};   ///< below the horizon

  template <class V>
  void Fields(V& v) {
    v("skybox", skybox);
    v("topColor", topColor);
    v("horizonColor", horizonColor);
    v("bottomColor", bottomColor);
  }
};

}  // namespace game
