/*
 * Finds closest points on Bullet shapes with plain geometry and builds a sphere overlap test on
 * them. SphereTouchesShape moves the sphere's centre into shape space, then asks
 * ClosestPointOnShape for simple shapes or walks the nearby triangles of a mesh. Both mesh paths
 * use a callback that calls ClosestPointOnTriangle for each triangle it is handed.
 */
#include "engine/physics/bullet_util.h"

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleCallback.h>

namespace engine::physics_detail {

btVector3 ClosestPointOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c) {
  // Region tests from Ericson, Real-Time Collision Detection 5.1.5.
  btVector3 ab = b - a, ac = c - a, ap = p - a;
  btScalar d1 = ab.dot(ap), d2 = ac.dot(ap);
  if (d1 <= 0 && d2 <= 0) return a;
  btVector3 bp = p - b;
  btScalar d3 = ab.dot(bp), d4 = ac.dot(bp);
  if (d3 >= 0 && d4 <= d3) return b;
  // vc, vb and va are unscaled weights of corners c, b and a; one at or below zero puts p beyond
  // the opposite edge. With a (0,0,0), b (4,0,0), c (0,4,0) and p (1,-2,3), d1 is 4, d3 is -12 and
  // vc is -128, so the answer is a + ab * 4/16 = (1,0,0).
  btScalar vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  btVector3 cp = p - c;
  btScalar d5 = ab.dot(cp), d6 = ac.dot(cp);
  if (d6 >= 0 && d5 <= d6) return c;
  btScalar vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  btScalar va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  btScalar denom = va + vb + vc;
  // The sum is the squared length of ab x ac, near zero for a triangle with almost no area; a
  // corner is returned instead of dividing by it.
  if (btFabs(denom) < SIMD_EPSILON) return a;
  btScalar v = vb / denom, w = vc / denom;
  return a + ab * v + ac * w;
}

namespace {

struct NearestTriangle final : btTriangleCallback {
  btVector3 p;
  btVector3 best;
  // Stays at this value until a triangle is seen, and `best` is unset until then.
  btScalar bestSq = BT_LARGE_FLOAT;
  void processTriangle(btVector3* t, int, int) override {
    btVector3 q = ClosestPointOnTriangle(p, t[0], t[1], t[2]);
    btScalar d = (q - p).length2();
    if (d < bestSq) {
      bestSq = d;
      best = q;
    }
  }
};

btVector3 ClosestOnSegment(const btVector3& p, const btVector3& a, const btVector3& b) {
  btVector3 ab = b - a;
  btScalar len2 = ab.length2();
  // A segment of no length gives t = 0, so a capsule without a straight part acts as a sphere.
  btScalar t = len2 > 0 ? btClamped((p - a).dot(ab) / len2, btScalar(0), btScalar(1)) : btScalar(0);
  return a + ab * t;
}

}  // namespace

bool ClosestPointOnShape(const btCollisionShape* shape, const btVector3& p, btVector3& out, bool& inside) {
  inside = false;
  switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
      out.setValue(btClamped(p.x(), -h.x(), h.x()), btClamped(p.y(), -h.y(), h.y()), btClamped(p.z(), -h.z(), h.z()));
      // Clamping leaves p unchanged only when it is in or on the box. For half extents of 1,
      // (3,0.5,0) becomes (1,0.5,0) and is outside.
      inside = out == p;
      return true;
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      btScalar r = static_cast<const btSphereShape*>(shape)->getRadius();
      btScalar len = p.length();
      if (len <= r) {
        out = p;
        inside = true;
      } else {
        // Here len is greater than r, so it cannot be zero.
        out = p * (r / len);
      }
      return true;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto* cap = static_cast<const btCapsuleShape*>(shape);
      btVector3 axis(0, 0, 0);
      axis[cap->getUpAxis()] = cap->getHalfHeight();
      btVector3 q = ClosestOnSegment(p, -axis, axis);
      btVector3 d = p - q;
      btScalar len = d.length();
      btScalar r = cap->getRadius();
      if (len <= r) {
        out = p;
        inside = true;
      } else {
        out = q + d * (r / len);
      }
      return true;
    }
    case TRIANGLE_MESH_SHAPE_PROXYTYPE:
    case SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE: {
      NearestTriangle cb;
      cb.p = p;
      // Bounds this wide make the mesh hand over all its triangles. `inside` stays false, since a
      // mesh is treated as a surface.
      btVector3 big(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
      static_cast<const btConcaveShape*>(shape)->processAllTriangles(&cb, -big, big);
      // No triangle was visited; `out` is left as it was.
      if (cb.bestSq >= BT_LARGE_FLOAT) return false;
      out = cb.best;
      return true;
    }
    default:
      return false;
  }
}

namespace {

struct SphereVsTriangles final : btTriangleCallback {
  btVector3 c;
  btScalar r2 = 0;
  bool hit = false;
  void processTriangle(btVector3* t, int, int) override {
    // The callback cannot end the walk, so after a hit the remaining triangles are skipped
    // cheaply.
    if (hit) return;
    if ((ClosestPointOnTriangle(c, t[0], t[1], t[2]) - c).length2() <= r2) hit = true;
  }
};

}  // namespace

bool SphereTouchesShape(const btCollisionShape* shape, const btTransform& world, const btVector3& c, btScalar r) {
  // invXform inverts a rotation and a translation only; `world` must carry no scale, and so r
  // holds in shape space too.
  btVector3 local = world.invXform(c);
  int type = shape->getShapeType();
  if (type == TRIANGLE_MESH_SHAPE_PROXYTYPE || type == SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE) {
    // Only the triangles near the sphere.
    SphereVsTriangles cb;
    cb.c = local;
    cb.r2 = r * r;
    btVector3 ext(r, r, r);
    static_cast<const btConcaveShape*>(shape)->processAllTriangles(&cb, local - ext, local + ext);
    return cb.hit;
  }
  btVector3 q;
  bool inside = false;
  if (!ClosestPointOnShape(shape, local, q, inside)) return false;
  // Compared as squares to avoid a root; a sphere that just touches counts as a hit.
  return inside || (q - local).length2() <= r * r;
}

}  // namespace engine::physics_detail
