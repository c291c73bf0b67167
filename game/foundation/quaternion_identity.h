#pragma once
// Keeps its object's world rotation fixed (labels and markers stay upright whatever the
// parent does).
#include "engine/core/component.h"
#include "engine/math/math.h"

namespace game {

class QuaternionIdentity : public engine::Behaviour {
 public:
  engine::Quaternion quaternion = engine::Quaternion::identity();  ///< world rotation applied every frame

  void Update() override;
};

}  // namespace game
