#pragma once
#include "engine/core/component.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"

namespace game {

/// Turns its object about its local axes, degrees per second per axis.
class Spinner : public engine::Behaviour {
 public:
  engine::Vector3 rotationSpeed{0, 120, 0};  ///< degrees per second about local x, y, z

  void Update() override { transform()->Rotate(rotationSpeed * engine::Time::deltaTime()); }

  template <class V>
  void Fields(V& v) {
    v("rotationSpeed", rotationSpeed);
  }
};

}  // namespace game
