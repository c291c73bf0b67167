#include "game/characters/sight_caster.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/physics/bullet_util.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace game {

namespace {

using engine::Vector3;
using engine::physics_detail::FromBt;
using engine::physics_detail::KindRigidbody;
using engine::physics_detail::ToBt;

constexpr float INF = std::numeric_limits<float>::infinity();
/// Within this of a surface a ray's origin counts as on it.
constexpr float ON_SURFACE = 1e-4f;
/// Within this of a capsule's or sphere's surface a ray's origin counts as touching it.
constexpr float ON_TIP = 1e-5f;
/// A ray from the surface heading in at less than this (the cosine to the inward normal)
/// still never meets the shape in Bullet's cast.
constexpr float TIP_INWARD = 0.05f;
/// The longest ray the physics world casts.
constexpr float MAX_RAY = 1e5f;

float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

/// Where a ray from outside first enters the capsule around the segment centre ± axis*halfHeight
/// of radius r (a sphere when halfHeight is 0), or INF.
float CapsuleEntry(Vector3 o, Vector3 d, Vector3 centre, Vector3 axis, float halfHeight, float r) {
  float best = INF;
  Vector3 rel = o - centre;
  if (halfHeight > 0) {
    float ra = Dot(rel, axis), da = Dot(d, axis);
    Vector3 rp = rel - axis * ra, dp = d - axis * da;
    float a = Dot(dp, dp), b = Dot(rp, dp), c = Dot(rp, rp) - r * r;
    if (a > 1e-12f) {
      float disc = b * b - a * c;
      if (disc >= 0) {
        float t = (-b - std::sqrt(disc)) / a;
        if (t >= 0 && std::fabs(ra + t * da) <= halfHeight) best = t;
      }
    }
  }
  for (float side : {-1.0f, 1.0f}) {
    Vector3 q = rel - axis * (side * halfHeight);
    float b = Dot(q, d), c = Dot(q, q) - r * r;
    float disc = b * b - c;
    if (disc < 0) continue;
    float t = -b - std::sqrt(disc);
    if (t >= 0) best = std::min(best, t);
    if (halfHeight <= 0) break;
  }
  return best;
}

/// The geometry's answer for a capsule (or sphere): a hit at `t`, a miss, or unsure.
struct Verdict {
  SightCaster::Answer answer = SightCaster::Answer::Miss;
  float t = INF;
};

Verdict CapsuleVerdict(Vector3 o, Vector3 d, float L, Vector3 centre, Vector3 axis, float hh, float r) {
  using Answer = SightCaster::Answer;
  const float C = SightCaster::CLEAR;
  Vector3 rel = o - centre;
  float along = std::clamp(Dot(rel, axis), -hh, hh);
  Vector3 out = rel - axis * along;
  float len = out.magnitude();
  float sd = len - r;
  // A ray from inside a convex shape never meets it: every support plane has the origin, so
  // Bullet's cast never advances. The same holds from a point on the surface unless the ray
  // heads steeply in (the view origin sits on the bottom tip of the viewer's own capsule,
  // its rays level with the tip's tangent plane).
  if (sd < -ON_SURFACE) return {Answer::Miss, INF};
  float outward = len > 1e-6f ? Dot(d, out) / len : -1.0f;
  if (sd <= ON_TIP && outward >= -TIP_INWARD) return {Answer::Miss, INF};
  // Leaving or running level with the shape from a little off it, the ray only draws away.
  if (sd >= SightCaster::AWAY_ROUND && outward >= 0) return {Answer::Miss, INF};
  if (sd <= C) return {Answer::Unsure, 0};
  if (!(CapsuleEntry(o, d, centre, axis, hh, r + C) <= L + C)) return {Answer::Miss, INF};
  if (r > C && CapsuleEntry(o, d, centre, axis, hh, r - C) <= L - C)
    return {Answer::Hit, CapsuleEntry(o, d, centre, axis, hh, r)};
  return {Answer::Unsure, 0};
}

/// The geometry's answer for a box. Bullet's cast only advances to support planes of the box,
/// so it never reports a hit past the ray's entry, and it stops once within 0.01 of the
/// surface, so (entering through a face at cosine c to its normal) no earlier than 0.01 / c
/// before it. So a ray entering through a face, not too slanting, from an origin off the box
/// and before the ray's end meets it (at most 0.01 / c early). A ray leaving the box from a
/// little off it draws away and misses. One running level with it misses only from CLEAR off
/// it: nearer, Bullet's cast may come to rest short of the ray's end over a face and claim a
/// hit there (a level ray 2 cm over a floor strip's top, as characters' rays run). Else unsure
/// (rays missing the box's broadphase leaf never get here).
Verdict BoxVerdict(Vector3 o, Vector3 d, float L, Vector3 centre, const Vector3 axes[3], Vector3 half) {
  using Answer = SightCaster::Answer;
  constexpr float OFF = 0.02f, EDGE = 0.005f;
  Vector3 rel = o - centre;
  float lo[3], dl[3], h[3] = {half.x, half.y, half.z};
  float outside2 = 0, outward = 0;
  for (int i = 0; i < 3; ++i) {
    lo[i] = Dot(rel, axes[i]);
    dl[i] = Dot(d, axes[i]);
    float gap = std::fabs(lo[i]) - h[i];
    if (gap > 0) {
      outside2 += gap * gap;
      outward += gap * (lo[i] > 0 ? dl[i] : -dl[i]);
    }
  }
  if (outside2 >= SightCaster::AWAY_BOX * SightCaster::AWAY_BOX &&
      (outward > 0 || (outward == 0 && outside2 >= SightCaster::CLEAR * SightCaster::CLEAR)))
    return {Answer::Miss, INF};
  if (outside2 < OFF * OFF) return {Answer::Unsure, 0};
  float tin = -INF, tout = INF;
  int face = -1;
  for (int i = 0; i < 3; ++i) {
    if (dl[i] == 0) {
      if (std::fabs(lo[i]) > h[i]) return {Answer::Unsure, 0};
      continue;
    }
    float a = (-h[i] - lo[i]) / dl[i], b = (h[i] - lo[i]) / dl[i];
    if (a > b) std::swap(a, b);
    if (a > tin) {
      tin = a;
      face = i;
    }
    tout = std::min(tout, b);
  }
  if (face < 0 || !(tin <= tout) || !(tin > 0) || !(tin <= L - OFF)) return {Answer::Unsure, 0};
  if (std::fabs(dl[face]) < SightCaster::BOX_MIN_COSINE) return {Answer::Unsure, 0};
  // Right at an edge rounding decides between meeting and missing it.
  for (int i = 0; i < 3; ++i)
    if (i != face && h[i] - std::fabs(lo[i] + dl[i] * tin) < EDGE) return {Answer::Unsure, 0};
  return {Answer::Hit, tin};
}

/// The highest value of dot(u, p) over the shape (a box's corners, a capsule's or sphere's
/// surface with its radius): the shape's support plane along u.
float Support(Vector3 u, int kind, Vector3 centre, Vector3 axis, float hh, float r, const Vector3 axes[3], Vector3 half) {
  if (kind == 2) return Dot(u, centre) + std::fabs(Dot(u, axes[0])) * half.x + std::fabs(Dot(u, axes[1])) * half.y +
                        std::fabs(Dot(u, axes[2])) * half.z;
  return Dot(u, centre) + std::fabs(Dot(u, axis)) * hh + u.magnitude() * r;
}

/// No earlier than this along the ray from `o` by `r` (its full length) can Bullet's ray test
/// report a hit on a convex shape, or 0 when this cannot tell. That test advances the ray's
/// point, never back, to support planes of the shape, and the first plane comes from two
/// support points: the shape's farthest along the ray, v = o - that point, then the plane
/// across v. Where the first of these steps is clear-cut (the point well off that plane, the
/// ray plainly heading into it) the ray's entry into it is a bound every later step keeps.
/// Which corner (box) or end (capsule) is farthest along the ray is chosen from the ray in the
/// shape's frame as Bullet turns it (`local`, with `exact` telling which of its components are
/// zero for sure); near a tie each is tried and the nearest entry kept. SLACK covers the
/// rounding of Bullet's world coordinates and of this one's.
float FirstStepBound(Vector3 o, Vector3 r, float L, int kind, Vector3 centre, Vector3 axis, int upAxis, float hh,
                     float radius, const Vector3 axes[3], Vector3 half, const float local[3], const bool exact[3]) {
  constexpr float SLACK = 0.01f, TIED = 1e-4f, STEP = 1e-3f, HEADING = 0.05f;
  const float rl = r.magnitude();
  if (!(rl > 1e-6f)) return 0;
  // +1 or -1 where the side is sure, 0 for a near tie.
  auto side = [&](int i, bool below) {
    if (local[i] == 0 && exact[i]) return 1;
    if (!(std::fabs(local[i]) > TIED * rl)) return 0;
    return below ? (local[i] < 0 ? -1 : 1) : (local[i] >= 0 ? 1 : -1);
  };
  Vector3 far[8];
  int count = 1;
  if (kind == 2) {
    far[0] = centre;
    for (int i = 0; i < 3; ++i) {
      const Vector3 step = axes[i] * (i == 0 ? half.x : i == 1 ? half.y : half.z);
      int sd = side(i, false);
      if (sd == 0) {
        for (int k = 0; k < count; ++k) {
          far[count + k] = far[k] - step;
          far[k] = far[k] + step;
        }
        count *= 2;
      } else {
        for (int k = 0; k < count; ++k) far[k] = far[k] + step * static_cast<float>(sd);
      }
    }
  } else {
    const Vector3 rim = r * (radius / rl);
    int sd = hh > 0 ? side(upAxis, true) : 1;
    if (sd == 0) {
      far[0] = centre + axis * hh + rim;
      far[1] = centre - axis * hh + rim;
      count = 2;
    } else {
      far[0] = centre + axis * (hh * static_cast<float>(sd)) + rim;
    }
  }
  float bound = INF;
  for (int k = 0; k < count; ++k) {
    const Vector3 v = o - far[k];
    const float vl = v.magnitude();
    const float gap = Dot(v, o) - Support(v, kind, centre, axis, hh, radius, axes, half);  // v . w
    const float heading = -Dot(v, r);
    if (!(gap > STEP * vl + 1e-6f) || !(heading >= HEADING * vl * rl)) return 0;
    bound = std::min(bound, gap / heading * L);
  }
  return std::max(bound - SLACK, 0.0f);
}

/// The closest hit of one object, with the part a rigidbody's shape was met by.
struct ClosestOfObject final : btCollisionWorld::ClosestRayResultCallback {
  int part = -1;
  ClosestOfObject(const btVector3& a, const btVector3& b) : ClosestRayResultCallback(a, b) {}
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
  }
};

SightCaster::Shape ShapeOf(const btCollisionShape* shape) {
  using Shape = SightCaster::Shape;
  switch (shape->getShapeType()) {
    case SPHERE_SHAPE_PROXYTYPE: return Shape::Sphere;
    case CAPSULE_SHAPE_PROXYTYPE: return Shape::Capsule;
    case BOX_SHAPE_PROXYTYPE: return Shape::Box;
    case COMPOUND_SHAPE_PROXYTYPE: return Shape::Compound;
    case TRIANGLE_MESH_SHAPE_PROXYTYPE:
    case SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE: return Shape::Mesh;
    default: return Shape::Other;
  }
}

}  // namespace

struct SightCaster::Visitor final : btDbvt::ICollide {
  SightCaster* caster = nullptr;
  void Process(const btDbvtNode* leaf) override {
    auto* proxy = static_cast<btBroadphaseProxy*>(leaf->data);
    caster->AddObject(static_cast<const btCollisionObject*>(proxy->m_clientObject), leaf);
  }
};

SightCaster::SightCaster() : stack(new btAlignedObjectArray<const btDbvtNode*>()) {
  candidates.reserve(256);  // a crowded level's fan meets a few dozen objects; 200 characters more
  objects.reserve(256);
  met.reserve(64);
  pending.reserve(64);
  stack->reserve(128);
}

SightCaster::~SightCaster() { delete stack; }

bool SightCaster::Gather(Vector3 from, float reach, int layerMask) {
  reach = std::min(std::max(reach, 0.0f), MAX_RAY);
  return Gather(from, from - Vector3{reach, reach, reach}, from + Vector3{reach, reach, reach}, layerMask);
}

bool SightCaster::Gather(Vector3 from, Vector3 lo, Vector3 hi, int layerMask) {
  origin = from;
  mask = layerMask;
  candidates.clear();
  objects.clear();
  engine::PhysicsWorld* world = engine::PhysicsWorld::Find();
  haveWorld = world != nullptr;
  if (!world) return false;
  world->SyncForQuery();
  // Every segment from the origin to a point of the box lies in the box; the margin keeps the
  // shapes a ray passes within Bullet's slack of.
  const Vector3 margin{CLEAR, CLEAR, CLEAR};
  btVector3 mn = ToBt(Vector3::Min(lo, from) - margin), mx = ToBt(Vector3::Max(hi, from) + margin);
  auto* broadphase = dynamic_cast<btDbvtBroadphase*>(world->bulletWorld()->getBroadphase());
  if (broadphase) {
    Visitor visitor;
    visitor.caster = this;
    btDbvtVolume volume = btDbvtVolume::FromMM(mn, mx);
    for (btDbvt& set : broadphase->m_sets)
      if (set.m_root) set.collideTVNoStackAlloc(set.m_root, volume, *stack, visitor);
  } else {
    // Not the broadphase this was written against: every ray goes through the world.
    haveWorld = false;
  }
  return true;
}

bool SightCaster::SegmentMeetsBox(Vector3 from, Vector3 to, Vector3 lo, Vector3 hi) {
  const float o[3] = {from.x, from.y, from.z}, v[3] = {to.x - from.x, to.y - from.y, to.z - from.z};
  const float mn[3] = {lo.x, lo.y, lo.z}, mx[3] = {hi.x, hi.y, hi.z};
  float t0 = 0, t1 = 1;
  for (int axis = 0; axis < 3; ++axis) {
    if (v[axis] == 0) {
      if (o[axis] < mn[axis] || o[axis] > mx[axis]) return false;
      continue;
    }
    float a = (mn[axis] - o[axis]) / v[axis], b = (mx[axis] - o[axis]) / v[axis];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    if (!(t0 <= t1)) return false;
  }
  return true;
}

void SightCaster::AddObject(const btCollisionObject* object, const btDbvtNode* leaf) {
  // The physics world's query filter: no rigidbody without parts, layers in the mask, no triggers.
  bool rigidbody = object->getUserIndex() == KindRigidbody;
  if (rigidbody && static_cast<engine::Rigidbody*>(object->getUserPointer())->colliders().empty()) return;
  if (!((mask >> (engine::PhysicsWorld::LayerOf(object) & 31)) & 1)) return;
  if (engine::PhysicsWorld::IsTriggerObject(object)) return;
  const btBroadphaseProxy* proxy = object->getBroadphaseHandle();
  if (!proxy) return;
  Vector3 proxyMin = FromBt(proxy->m_aabbMin), proxyMax = FromBt(proxy->m_aabbMax);
  const int first = static_cast<int>(candidates.size());
  const btCollisionShape* shape = object->getCollisionShape();
  if (rigidbody && shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
    auto* compound = static_cast<const btCompoundShape*>(shape);
    for (int i = 0; i < compound->getNumChildShapes(); ++i)
      if (engine::Collider* c = engine::PhysicsWorld::ColliderOf(object, i)) candidates.push_back({c, proxyMin, proxyMax});
  } else if (engine::Collider* c = engine::PhysicsWorld::ColliderOf(object, -1)) {
    candidates.push_back({c, proxyMin, proxyMax});
  }
  if (first == static_cast<int>(candidates.size())) return;
  // Its shape is read once a ray's leaf test lets it through: most gathered objects meet no ray.
  Object& o = objects.emplace_back();
  o.object = object;
  o.candidate = first;
  o.leafMin = FromBt(leaf->volume.Mins());
  o.leafMax = FromBt(leaf->volume.Maxs());
}

void SightCaster::Prepare(Object& o) const {
  o.prepared = true;
  const btCollisionObject* object = o.object;
  const btCollisionShape* shape = object->getCollisionShape();
  o.shape = ShapeOf(shape);
  o.kind = Kind::Tried;
  if (object->getUserIndex() == KindRigidbody && shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) return;
  const btTransform& world = object->getWorldTransform();
  if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
    o.kind = Kind::Sphere;
    o.centre = FromBt(world.getOrigin());
    o.axis = {0, 1, 0};
    o.radius = static_cast<const btSphereShape*>(shape)->getRadius();
  } else if (shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
    auto* capsule = static_cast<const btCapsuleShape*>(shape);
    o.kind = Kind::Capsule;
    o.centre = FromBt(world.getOrigin());
    o.axis = FromBt(world.getBasis().getColumn(capsule->getUpAxis()));
    o.radius = capsule->getRadius();
    o.halfHeight = capsule->getHalfHeight();
    o.upAxis = capsule->getUpAxis();
  } else if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
    o.kind = Kind::Box;
    o.centre = FromBt(world.getOrigin());
    for (int i = 0; i < 3; ++i) o.boxAxes[i] = FromBt(world.getBasis().getColumn(i));
    o.halfExtents = FromBt(static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin());
  }
}

bool SightCaster::TryObject(const Object& o, Vector3 to, float maxDistance, float& t, engine::Collider*& collider) const {
  ++objectTries;
  ++shapeTries[static_cast<int>(o.shape)];
  btTransform from(btMatrix3x3::getIdentity(), ToBt(origin)), end(btMatrix3x3::getIdentity(), ToBt(to));
  ClosestOfObject cb(from.getOrigin(), end.getOrigin());
  auto* object = const_cast<btCollisionObject*>(o.object);
  btCollisionWorld::rayTestSingle(from, end, object, object->getCollisionShape(), object->getWorldTransform(), cb);
  if (!cb.hasHit()) return false;
  ++shapeTryHits[static_cast<int>(o.shape)];
  t = cb.m_closestHitFraction * maxDistance;
  collider = engine::PhysicsWorld::ColliderOf(o.object, o.object->getUserIndex() == KindRigidbody ? cb.part : -1);
  return collider != nullptr;
}

bool SightCaster::RaycastCollider(Vector3 dir, float maxDistance, engine::Collider*& collider, float& distance) {
  switch (Solve(dir, maxDistance, collider, distance)) {
    case Answer::Miss: ++shapeAnswers; return false;
    case Answer::Hit: ++shapeAnswers; return true;
    case Answer::Unsure: break;
  }
  ++worldAnswers;
  engine::PhysicsWorld* world = engine::PhysicsWorld::Find();
  engine::RaycastHit hit;
  if (!world || !world->Raycast(origin, dir, maxDistance, mask, engine::QueryTriggerInteraction::Ignore, &hit)) return false;
  collider = hit.collider;
  distance = hit.distance;
  return true;
}

bool SightCaster::Raycast(Vector3 dir, float maxDistance, engine::RaycastHit& hit) {
  engine::Collider* collider = nullptr;
  float distance = 0;
  switch (Solve(dir, maxDistance, collider, distance)) {
    case Answer::Miss: ++shapeAnswers; return false;
    case Answer::Hit:
      ++shapeAnswers;
      hit = engine::RaycastHit{};
      hit.collider = collider;
      hit.distance = distance;
      hit.point = origin + dir.normalized() * distance;
      return true;
    case Answer::Unsure: break;
  }
  ++worldAnswers;
  engine::PhysicsWorld* world = engine::PhysicsWorld::Find();
  return world && world->Raycast(origin, dir, maxDistance, mask, engine::QueryTriggerInteraction::Ignore, &hit);
}

SightCaster::Answer SightCaster::Solve(Vector3 dir, float maxDistance, engine::Collider*& collider, float& distance,
                                       int* exactTries) const {
  collider = nullptr;
  distance = 0;
  if (exactTries) *exactTries = 0;
  float len = dir.magnitude();
  if (!(len > 1e-12f) || !std::isfinite(len) || !(maxDistance > 0)) return Answer::Miss;
  if (!haveWorld) return engine::PhysicsWorld::Find() ? Answer::Unsure : Answer::Miss;
  // The ray exactly as the physics world builds it, and the leaf test its broadphase makes.
  const Vector3 d = dir / len, o = origin;
  const float L = std::min(maxDistance, MAX_RAY);
  const Vector3 to = o + d * L;
  const btVector3 rayFrom = ToBt(o), rayTo = ToBt(to);
  btVector3 rayDir = rayTo - rayFrom;
  rayDir.normalize();
  btVector3 inverse;
  unsigned int signs[3];
  for (int i = 0; i < 3; ++i) {
    inverse[i] = rayDir[i] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / rayDir[i];
    signs[i] = inverse[i] < 0.0;
  }
  const btScalar lambdaMax = rayDir.dot(rayTo - rayFrom);

  // Bullet's single-object answers are the very ones its world ray compares, so among them
  // the nearest wins as it does there (only an exact tie could go either way). The geometry's
  // distances may lie a little off Bullet's, so a geometric hit within TIE of another
  // collider's is asked of Bullet's test after all.
  met.clear();
  pending.clear();
  int tries = 0;
  for (size_t i = 0; i < objects.size(); ++i) {
    Object& ob = objects[i];
    btVector3 bounds[2] = {ToBt(ob.leafMin), ToBt(ob.leafMax)};
    btScalar tmin = 1;
    if (!btRayAabb2(rayFrom, inverse, signs, bounds, tmin, 0, lambdaMax)) continue;
    if (!ob.prepared) Prepare(ob);
    Verdict v{Answer::Unsure, 0};
    if (ob.kind == Kind::Box)
      v = BoxVerdict(o, d, L, ob.centre, ob.boxAxes, ob.halfExtents);
    else if (ob.kind != Kind::Tried)
      v = CapsuleVerdict(o, d, L, ob.centre, ob.axis, ob.halfHeight, ob.radius);
    if (v.answer == Answer::Hit) {
      // A hit outside the object's broadphase box is one its world ray might not have tried.
      const Candidate& c = candidates[static_cast<size_t>(ob.candidate)];
      Vector3 p = o + d * v.t;
      constexpr float IN = 1e-3f;
      bool inside = p.x >= c.min.x + IN && p.y >= c.min.y + IN && p.z >= c.min.z + IN && p.x <= c.max.x - IN &&
                    p.y <= c.max.y - IN && p.z <= c.max.z - IN;
      if (inside) {
        ++shapeGeometry[static_cast<int>(ob.shape)];
        met.push_back({v.t, c.collider, static_cast<int>(i), false});
        continue;
      }
      v.answer = Answer::Unsure;
    }
    if (v.answer == Answer::Miss) {
      ++shapeGeometry[static_cast<int>(ob.shape)];
      continue;
    }
    // Left to Bullet, nearest bound first (after the loop).
    float bound = 0;
    if (ob.kind != Kind::Tried) {
      // The ray in the shape's frame, computed as Bullet's cast turns it.
      const btMatrix3x3& basis = ob.object->getWorldTransform().getBasis();
      const btVector3 r = rayTo - rayFrom, turned = r * basis;
      float local[3];
      bool exact[3];
      for (int c = 0; c < 3; ++c) {
        local[c] = turned[c];
        exact[c] = true;
        for (int j = 0; j < 3; ++j) exact[c] = exact[c] && (r[j] == 0 || basis[j][c] == 0);
      }
      bound = FirstStepBound(o, FromBt(r), L, static_cast<int>(ob.kind), ob.centre, ob.axis, ob.upAxis, ob.halfHeight,
                             ob.radius, ob.boxAxes, ob.halfExtents, local, exact);
    }
    size_t at = pending.size();
    pending.push_back({bound, static_cast<int>(i)});
    for (; at > 0 && pending[at - 1].bound > bound; --at) pending[at] = pending[at - 1];
    pending[at] = {bound, static_cast<int>(i)};
  }
  // Bullet's answer for an object lies no nearer than its bound: once one of its answers is
  // nearer than an object's bound by TIE, that object can neither win nor be within TIE of the
  // winner (whose distance only comes nearer than that answer), so it changes nothing.
  float nearestExact = INF;
  for (const Pending& p : pending) {
    if (leaveOut && p.bound > nearestExact + TIE) {
      ++skippedTries;
      continue;
    }
    ++tries;
    float t;
    engine::Collider* who;
    if (TryObject(objects[static_cast<size_t>(p.object)], to, L, t, who)) {
      met.push_back({t, who, p.object, true});
      nearestExact = std::min(nearestExact, t);
    }
  }
  size_t first = 0;
  for (;;) {
    first = met.size();
    for (size_t k = 0; k < met.size(); ++k)
      if (met[k].who && (first == met.size() || met[k].t < met[first].t)) first = k;
    if (first == met.size()) break;
    // Geometric answers among the contenders are asked of Bullet, then the nearest is found anew.
    const float nearest = met[first].t;
    engine::Collider* const winner = met[first].who;
    bool contested = false;
    for (const Met& m : met) contested |= m.who && m.who != winner && m.t - nearest < TIE;
    bool asked = false;
    for (Met& m : met) {
      if (!m.who || m.exact || (m.who != winner && !(m.t - nearest < TIE))) continue;
      if (!contested) continue;
      asked = true;
      ++tries;
      m.exact = true;
      if (!TryObject(objects[static_cast<size_t>(m.object)], to, L, m.t, m.who)) m.who = nullptr;
    }
    if (!asked) break;
  }
  if (exactTries) *exactTries = tries;
  if (first == met.size()) return Answer::Miss;
  // Two of Bullet's answers at the very same distance: its world ray's order decides.
  for (const Met& m : met)
    if (m.who && m.who != met[first].who && m.t == met[first].t) return Answer::Unsure;
  collider = met[first].who;
  distance = met[first].t;
  return Answer::Hit;
}

}  // namespace game
