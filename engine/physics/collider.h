#pragma once
// Collider components. A collider follows its GameObject's transform (scale applied to the
// shape); colliders on a Rigidbody's own object form that body's shape, the others are
// static (moved when their transform moves) or triggers.
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/math.h"
#include "engine/physics/physics_types.h"

class btCollisionShape;
class btCollisionObject;
class btTriangleIndexVertexArray;

namespace engine {

class PhysicsWorld;
class Rigidbody;

class Collider : public Component {
 public:
  Collider();
  ~Collider() override;

  bool enabled() const { return enabled_; }
  /// Disabling takes the collider out of the world (its trigger pairs end).
  void set_enabled(bool e);
  bool isTrigger() const { return isTrigger_; }
  void set_isTrigger(bool t);
  /// The rigidbody on this object or the nearest parent, or nullptr.
  Rigidbody* attachedRigidbody() const;
  /// World-space box around the collider.
  Bounds bounds() const;
  /// The point of the collider nearest to `point` (point itself when inside a solid shape).
  Vector3 ClosestPoint(Vector3 point) const;
  /// The point of bounds() nearest to `point`.
  Vector3 ClosestPointOnBounds(Vector3 point) const { return bounds().ClosestPoint(point); }
  /// Shape offset in the object's local space.
  Vector3 center() const { return center_; }
  void set_center(Vector3 c);
  /// True while the collider is part of the physics world.
  bool inWorld() const { return inWorld_; }

 protected:
  /// The Bullet shape at the given absolute scale, centred on the collider's pose.
  virtual std::unique_ptr<btCollisionShape> CreateShape(Vector3 absScale) = 0;
  /// The shape changed: rebuild it and tell the world.
  void ShapeChanged();
  virtual bool IsController() const { return false; }
  /// Shape pose in world space: the transform's rotation, at the transformed centre.
  virtual void WorldPose(Vector3& pos, Quaternion& rot) const;

  void InternalEnable() override;
  void InternalDisable() override;
  void InternalDestroy() override;

  Vector3 center_{};
  bool enabled_ = true;
  bool isTrigger_ = false;

  // World bookkeeping (the world, the body and the shapes above use these).
  friend class PhysicsWorld;
  friend class Rigidbody;
  friend class CharacterController;
  void EnsureShape();

  PhysicsWorld* world_ = nullptr;
  bool inWorld_ = false;
  std::unique_ptr<btCollisionShape> shape_;
  Vector3 shapeScale_{};
  bool shapeDirty_ = true;
  uint32_t shapeVersion_ = 0;
  std::unique_ptr<btCollisionObject> object_;  ///< set while standalone (not a body part)
  Rigidbody* bodyOwner_ = nullptr;            ///< set while part of a rigidbody's shape
  // attachedRigidbody as last found; the contact filter asks for it on every pair each step.
  mutable Rigidbody* attachedCache_ = nullptr;
  mutable uint64_t attachedEpoch_ = 0;
  // Pose last pushed into Bullet, to see moves.
  Vector3 syncedPos_{};
  Quaternion syncedRot_{};
  Vector3 syncedScale_{};
  uint64_t syncedStamp_ = 0;  ///< the transform's world change stamp when the pose above was taken
};

class BoxCollider final : public Collider {
 public:
  /// Full box size in local units [Limit: >= 0 each axis]
  Vector3 size() const { return size_; }
  void set_size(Vector3 s);
  const char* TypeName() const override { return "BoxCollider"; }

 protected:
  std::unique_ptr<btCollisionShape> CreateShape(Vector3 absScale) override;

 private:
  Vector3 size_{1, 1, 1};
};

class SphereCollider final : public Collider {
 public:
  /// Local radius [Limit: >= 0]; scaled by the largest scale axis.
  float radius() const { return radius_; }
  void set_radius(float r);
  const char* TypeName() const override { return "SphereCollider"; }

 protected:
  std::unique_ptr<btCollisionShape> CreateShape(Vector3 absScale) override;

 private:
  float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
 public:
  /// Local radius [Limit: >= 0]
  float radius() const { return radius_; }
  void set_radius(float r);
  /// Local total height, caps included [Limit: >= 2 * radius; smaller reads as a sphere]
  float height() const { return height_; }
  void set_height(float h);
  /// Axis of the capsule: 0 = X, 1 = Y, 2 = Z [Limit: 0..2]
  int direction() const { return direction_; }
  void set_direction(int d);
  const char* TypeName() const override { return "CapsuleCollider"; }

 protected:
  std::unique_ptr<btCollisionShape> CreateShape(Vector3 absScale) override;

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

/// A static triangle mesh (walls, floors, level geometry).
class MeshCollider final : public Collider {
 public:
  MeshCollider();
  ~MeshCollider() override;
  /// Replaces the mesh; indices are triangles (3 a triangle) into `vertices`. Bad input
  /// (out-of-range index, count not a multiple of 3) is reported and leaves the mesh empty.
  void SetMesh(std::vector<Vector3> vertices, std::vector<int> indices);
  const std::vector<Vector3>& vertices() const { return vertices_; }
  const std::vector<int>& indices() const { return indices_; }
  int triangleCount() const { return static_cast<int>(indices_.size() / 3); }
  const char* TypeName() const override { return "MeshCollider"; }

 protected:
  std::unique_ptr<btCollisionShape> CreateShape(Vector3 absScale) override;

 private:
  std::vector<Vector3> vertices_;
  std::vector<int> indices_;
  std::unique_ptr<btTriangleIndexVertexArray> meshData_;
  std::unique_ptr<btCollisionShape> unscaled_;  ///< the BVH shape the scaled shape wraps
};

}  // namespace engine
