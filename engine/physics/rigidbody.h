#pragma once
// A simulated body. Its shape is made of the colliders on its own GameObject; the world
// writes its pose back to the transform after every physics step.
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/physics/physics_types.h"

class btRigidBody;
class btCompoundShape;
class btCollisionShape;

namespace engine {

class PhysicsWorld;
class Collider;
class Joint;

class Rigidbody final : public Component {
 public:
  Rigidbody();
  ~Rigidbody() override;

  float mass = 1.0f;          ///< kg [Limit: > 0]
  float drag = 0.0f;          ///< linear drag, 1/s [Limit: >= 0]
  float angularDrag = 0.05f;  ///< angular drag, 1/s [Limit: >= 0]
  bool useGravity = true;     ///< gravity applies while true
  int constraints = RigidbodyConstraintsNone;  ///< RigidbodyConstraints flags
  CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Discrete;  ///< Continuous = swept tests
  float sleepThreshold = 0.005f;  ///< energy per kg below which the body may sleep [Limit: >= 0]

  bool isKinematic() const { return isKinematic_; }
  /// Kinematic bodies follow their transform (and MovePosition) and push dynamic ones.
  void set_isKinematic(bool k);
  Vector3 velocity() const;       ///< m/s
  void set_velocity(Vector3 v);
  Vector3 angularVelocity() const;  ///< rad/s
  void set_angularVelocity(Vector3 w);
  Vector3 position() const;  ///< world position of the body
  Quaternion rotation() const;

  void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
  void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
  /// Pushes away from `explosionPosition`: scaled by 1 - distance / radius (nothing beyond the
  /// radius; radius 0 = no falloff); `upwardsModifier` lowers the explosion point for lift.
  void AddExplosionForce(float explosionForce, Vector3 explosionPosition, float explosionRadius,
                         float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);
  /// Moves the body in the next step (kinematic bodies sweep, dynamic ones teleport).
  void MovePosition(Vector3 p);
  void MoveRotation(Quaternion q);
  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

  const char* TypeName() const override { return "Rigidbody"; }
  /// The Bullet body while in the world (tests, benchmarks).
  btRigidBody* bulletBody() const { return body_.get(); }
  /// Colliders that make up the shape, in shape child order.
  const std::vector<Collider*>& colliders() const { return parts_; }
  bool inWorld() const { return inWorld_; }

 protected:
  void InternalEnable() override;
  void InternalDisable() override;
  void InternalDestroy() override;

 private:
  friend class PhysicsWorld;
  friend class Collider;
  friend class Joint;
  void SetParts(const std::vector<Collider*>& parts);
  void RebuildShape();
  void ApplySettings(float dt);
  void WritePose(Vector3 p, Quaternion q);

  PhysicsWorld* world_ = nullptr;
  bool inWorld_ = false;
  bool isKinematic_ = false;
  std::unique_ptr<btRigidBody> body_;
  std::unique_ptr<btCompoundShape> compound_;
  std::unique_ptr<btCollisionShape> placeholder_;  ///< used when no solid collider is present
  std::vector<Collider*> parts_;
  std::vector<uint32_t> partVersions_;
  Vector3 builtScale_{};
  // Applied settings, to push only changes.
  float appliedMass_ = -1, appliedDrag_ = -1, appliedAngularDrag_ = -1, appliedDt_ = -1;
  int appliedConstraints_ = -1;
  int appliedGravity_ = -1;
  CollisionDetectionMode appliedCcd_ = CollisionDetectionMode::Discrete;
  bool ccdApplied_ = false;
  // Pose last written to / read from the transform, to see teleports.
  Vector3 syncedPos_{};
  Quaternion syncedRot_{};
  uint64_t syncedStamp_ = 0;  ///< the transform's world change stamp when the pose above was taken
  bool hasMoveTarget_ = false, hasRotTarget_ = false;
  Vector3 movePos_{};
  Quaternion moveRot_{};
  std::vector<Joint*> joints_;  ///< joints that use this body (either end)
};

}  // namespace engine
