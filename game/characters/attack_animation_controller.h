#pragma once
// Blends the model animator's upper-body layers by the Run bool: running takes layer 1,
// standing layer 2.
#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {
class Animator;
}

namespace game {

class AttackAnimationController : public engine::Behaviour {
 public:
  void Awake() override;
  void Update() override;

  engine::Ref<engine::Animator> animator;
  float overrideValue = 1.0f;         ///< target weight of layer 1 [Limit: 0..1]
  float currentOverrideValue = 0.0f;  ///< current weight of layer 1 [Limit: 0..1]
};

}  // namespace game
