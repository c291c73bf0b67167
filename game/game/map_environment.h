#pragma once
#include <string>

namespace game {

/// A look for a level: the sky it is drawn under.
struct MapEnvironment {
  std::string skybox;  ///< sky material name

  template <class V>
  void Fields(V& v) {
    v("skybox", skybox);
  }
};

}  // namespace game
