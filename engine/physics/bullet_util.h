#pragma once
// Conversions between engine and Bullet types, and the exact sphere test the overlap
// queries use (no Bullet collision algorithms, so nothing is allocated).
#include <btBulletDynamicsCommon.h>

#include "engine/math/math.h"

namespace engine::physics_detail {

inline btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform ToBt(Vector3 p, Quaternion q) { return btTransform(ToBt(q), ToBt(p)); }

/// Kinds stored in btCollisionObject::getUserIndex().
enum ObjectKind : int { KindCollider = 1, KindRigidbody = 2 };

/// Nearest point of a primitive or mesh shape to `p` (shape space). `inside` is set when p is
/// inside a solid shape (the result is then p). Returns false for unsupported shapes.
bool ClosestPointOnShape(const btCollisionShape* shape, const btVector3& p, btVector3& out, bool& inside);

/// Whether a sphere (world centre c, radius r) touches `shape` placed at `world`.
bool SphereTouchesShape(const btCollisionShape* shape, const btTransform& world, const btVector3& c, btScalar r);

/// Closest point on triangle abc to p.
btVector3 ClosestPointOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c);

}  // namespace engine::physics_detail
