#pragma once
// Moves a low-poly figure's limbs from its animator's states, so a run, an attack, a fall,
// a zombie's rise and a victory read at a glance: the figure's parts are children of
// "Model" named Body, Head, ArmL, ArmR, LegL and LegR (arms and legs pivot at the joint).
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

namespace engine {
class Animator;
class Transform;
}  // namespace engine

namespace game {

class Character;

class FigureAnimator : public engine::Behaviour {
 public:
  void Start() override;
  void LateUpdate() override;

  float swing = 38.0f;  ///< degrees of limb swing when running

 private:
  /// What a part was last set to, and its transform's change stamp right after.
  struct PartPose {
    engine::Vector3 angles;
    float lift = 0;
    uint64_t stamp = 0;
  };
  void Pose(engine::Transform* part, PartPose& last, engine::Vector3 angles);

  engine::Ref<engine::Animator> animator_;
  engine::Ref<Character> character_;
  engine::Transform* model_ = nullptr;
  engine::Transform* armL_ = nullptr;
  engine::Transform* armR_ = nullptr;
  engine::Transform* legL_ = nullptr;
  engine::Transform* legR_ = nullptr;
  engine::Transform* head_ = nullptr;
  float clock_ = 0;
  PartPose modelPart_, armLPart_, armRPart_, legLPart_, legRPart_;
};

}  // namespace game
