#pragma once
// The eye anchor of a character: first or third person, and the point the camera rig and
// the manual mover work from.
#include <cstdint>

#include "engine/core/component.h"

namespace engine {
class Transform;
}

namespace game {

enum class Perspective : int32_t { FirstPerson = 0, ThirdPerson = 1 };

class PerspectiveCamera : public engine::Behaviour {
 public:
  /// Stores the perspective; third person also levels the anchor (identity local rotation).
  virtual void SetPerspective(Perspective p);
  /// Levels the anchor again.
  void ResetView();
  engine::Transform* GetCameraTransform() const;
  Perspective GetPerspective() const { return perspective; }

  Perspective perspective = Perspective::ThirdPerson;  ///< seen from the eyes or from behind
};

}  // namespace game
