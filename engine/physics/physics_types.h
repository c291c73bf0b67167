#pragma once
// Value types shared by the physics components and queries.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.h"

namespace engine {

class Collider;
class Rigidbody;
class CharacterController;
class GameObject;
class Transform;

/// An axis-aligned box in world space.
struct Bounds {
  Vector3 center;   ///< world position of the middle
  Vector3 extents;  ///< half the size on each axis [Limit: >= 0]

  Bounds() = default;
  Bounds(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {}
  Vector3 size() const { return extents * 2.0f; }
  void set_size(Vector3 s) { extents = s * 0.5f; }
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  void SetMinMax(Vector3 mn, Vector3 mx);
  bool Contains(Vector3 p) const;
  /// The point of the box nearest to `p` (p itself when inside).
  Vector3 ClosestPoint(Vector3 p) const;
  float SqrDistance(Vector3 p) const;
  bool Intersects(const Bounds& o) const;
  void Encapsulate(Vector3 p);
  void Encapsulate(const Bounds& b);
  void Expand(float amount) { extents += Vector3(amount, amount, amount) * 0.5f; }
};

/// Layer names and masks (bit i = layer i).
struct LayerMask {
  int value = 0;  ///< bit i set = layer i included

  /// Layer index for a name, or -1 when no layer has that name.
  static int NameToLayer(std::string_view name);
  /// Name of a layer, or "" for an unnamed or out-of-range layer.
  static std::string LayerToName(int layer);
  /// Mask with the bits of the named layers; unknown names are skipped.
  static int GetMask(std::initializer_list<std::string_view> names);
  static int GetMask(const std::vector<std::string>& names);
  /// Renames a layer (0..31); an out-of-range index is reported and ignored.
  static void SetLayerName(int layer, std::string_view name);
};

/// Whether a query reports trigger colliders.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

enum class CollisionDetectionMode { Discrete, Continuous, ContinuousDynamic, ContinuousSpeculative };

/// Rigidbody freeze flags (combine with |).
enum RigidbodyConstraints : int {
  RigidbodyConstraintsNone = 0,
  FreezePositionX = 2,
  FreezePositionY = 4,
  FreezePositionZ = 8,
  FreezeRotationX = 16,
  FreezeRotationY = 32,
  FreezeRotationZ = 64,
  FreezePosition = 14,
  FreezeRotation = 112,
  FreezeAll = 126,
};

/// Where a CharacterController touched something during its last Move (combine with &).
enum CollisionFlags : int {
  CollisionFlagsNone = 0,
  CollidedSides = 1,
  CollidedAbove = 2,
  CollidedBelow = 4,
};

/// One ray or sweep hit.
struct RaycastHit {
  Collider* collider = nullptr;  ///< what was hit
  Vector3 point;                 ///< world hit point
  Vector3 normal;                ///< world surface normal at the hit, unit length
  float distance = 0.0f;         ///< from the origin along the direction [Limit: >= 0]
  int triangleIndex = -1;        ///< mesh triangle, or -1

  GameObject* gameObject() const;
  Transform* transform() const;
  /// The rigidbody the collider belongs to, or nullptr.
  Rigidbody* rigidbody() const;
};

/// What a CharacterController ran into during Move (OnControllerColliderHit).
struct ControllerColliderHit {
  CharacterController* controller = nullptr;  ///< the controller that moved
  Collider* collider = nullptr;               ///< what it touched
  GameObject* gameObject = nullptr;           ///< the touched collider's object
  Vector3 point;                              ///< world contact point
  Vector3 normal;                             ///< world surface normal, unit length
  Vector3 moveDirection;                      ///< unit direction of the sweep that hit
  float moveLength = 0.0f;                    ///< length of that sweep [Limit: >= 0]

  Transform* transform() const;
  Rigidbody* rigidbody() const;
};

}  // namespace engine
