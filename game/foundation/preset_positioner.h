#pragma once
#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace game {

/// Puts its object at a stored pose whenever it becomes active (when `canSet`).
class PresetPositioner : public engine::Behaviour {
 public:
  engine::Vector3 presetPosition;
  engine::Vector3 presetRotation;  ///< Euler angles, degrees
  engine::Vector3 presetScale{1, 1, 1};
  bool canSet = false;
  bool isLocally = true;  ///< local values, else world position and rotation

  void OnEnable() override {
    if (!canSet) return;
    engine::Transform* t = transform();
    if (isLocally) {
      t->set_localPosition(presetPosition);
      t->set_localEulerAngles(presetRotation);
    } else {
      t->set_position(presetPosition);
      t->set_eulerAngles(presetRotation);
    }
    t->set_localScale(presetScale);
  }
  /// Captures the current pose into the fields (an authoring aid).
  void SetPosition() {
    engine::Transform* t = transform();
    presetPosition = isLocally ? t->localPosition() : t->position();
    presetRotation = isLocally ? t->localEulerAngles() : t->eulerAngles();
    presetScale = t->localScale();
  }

  template <class V>
  void Fields(V& v) {
    v("presetPosition", presetPosition);
    v("presetRotation", presetRotation);
    v("presetScale", presetScale);
    v("canSet", canSet);
    v("isLocally", isLocally);
  }
};

}  // namespace game
