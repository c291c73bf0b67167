#pragma once
// Joints between a Rigidbody on this object and `connectedBody` (or the world when none).
// The Bullet constraint is made at the next physics step once both bodies are simulated,
// from the bodies' poses at that moment, and dropped when either body leaves the world.
#include <memory>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/math.h"

class btTypedConstraint;

namespace engine {

class PhysicsWorld;
class Rigidbody;

class Joint : public Component {
 public:
  Joint();
  ~Joint() override;
  Rigidbody* connectedBody() const { return connected_.Get(); }
  void set_connectedBody(Rigidbody* rb);
  /// Joint point in this object's local space.
  Vector3 anchor{};
  /// Main axis in this object's local space (twist axis / hinge axis), non-zero.
  Vector3 axis{1, 0, 0};
  bool enableCollision = false;  ///< true lets the two bodies collide with each other
  float breakForce = Mathf::Infinity;  ///< impulse per step at which the joint breaks, N·s [Limit: > 0]
  /// True while Bullet holds the constraint.
  bool active() const { return constraint_ != nullptr; }
  bool broken() const { return broken_; }
  btTypedConstraint* bulletConstraint() const { return constraint_.get(); }

 protected:
  /// Builds the constraint between `a` (this body) and `b` (connected, may be null).
  virtual std::unique_ptr<btTypedConstraint> Build(Rigidbody* a, Rigidbody* b) = 0;
  void InternalEnable() override;
  void InternalDisable() override;
  void InternalDestroy() override;
  void Changed();

 private:
  friend class PhysicsWorld;
  friend class Rigidbody;
  void Drop();
  /// Makes the constraint when both bodies are ready; called by the world before a step.
  void TryCreate();
  PhysicsWorld* world_ = nullptr;
  bool registered_ = false;
  bool broken_ = false;
  Ref<Rigidbody> connected_;
  Ref<Rigidbody> own_;  ///< this object's body, found once: the step asks every joint every step
  Rigidbody* bodyA_ = nullptr;  ///< ends the live constraint joins
  Rigidbody* bodyB_ = nullptr;
  std::unique_ptr<btTypedConstraint> constraint_;

 protected:
  /// Joint frames, fixed when the constraint is first made (so a re-made one keeps its rest pose).
  bool framesSet_ = false;
  Vector3 pivotA_, pivotB_;
  Quaternion frameA_, frameB_;
  /// Fixes the frames: `basis` maps frame axes to this body's local axes.
  void SetFrames(Rigidbody* a, Rigidbody* b, Quaternion basis);
};

/// Ball-and-socket with a swing cone and a twist range (ragdoll limbs).
class CharacterJoint final : public Joint {
 public:
  Vector3 swingAxis{0, 1, 0};   ///< second axis in local space, made perpendicular to `axis`
  float lowTwistLimit = -20.0f;  ///< degrees [Limit: -180..0]
  float highTwistLimit = 70.0f;  ///< degrees [Limit: 0..180]
  float swing1Limit = 40.0f;     ///< degrees about swingAxis [Limit: 1..180]
  float swing2Limit = 40.0f;     ///< degrees about the third axis [Limit: 1..180]
  const char* TypeName() const override { return "CharacterJoint"; }

 protected:
  std::unique_ptr<btTypedConstraint> Build(Rigidbody* a, Rigidbody* b) override;
};

/// A door hinge: rotation about `axis` only, optionally limited.
class HingeJoint final : public Joint {
 public:
  bool useLimits = false;   ///< clamp the angle to [minLimit, maxLimit]
  float minLimit = -90.0f;  ///< degrees [Limit: -180..maxLimit]
  float maxLimit = 90.0f;   ///< degrees [Limit: minLimit..180]
  /// Current angle, degrees (0 when not simulated).
  float angle() const;
  const char* TypeName() const override { return "HingeJoint"; }

 protected:
  std::unique_ptr<btTypedConstraint> Build(Rigidbody* a, Rigidbody* b) override;
};

}  // namespace engine
