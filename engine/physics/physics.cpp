// Scene queries, global settings, layers and the small value types.
#include "engine/physics/physics.h"

#include <algorithm>
#include <array>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/physics_world_impl.h"

namespace engine {

// ---- Bounds ----

void Bounds::SetMinMax(Vector3 mn, Vector3 mx) {
  // The half size must come first, since the centre is derived from it: corners at 2 and 6 on an
  // axis give extent 2, then centre 2 + 2 = 4.
  extents = (mx - mn) * 0.5f;
  center = mn + extents;
}

// Faces, edges and corners count as inside, since every comparison includes equality.
bool Bounds::Contains(Vector3 p) const {
  Vector3 a = min(), b = max();
  return p.x >= a.x && p.x <= b.x && p.y >= a.y && p.y <= b.y && p.z >= a.z && p.z <= b.z;
}

// Clamps each axis on its own, which is enough because the box is axis-aligned.
Vector3 Bounds::ClosestPoint(Vector3 p) const {
  Vector3 a = min(), b = max();
  return {Mathf::Clamp(p.x, a.x, b.x), Mathf::Clamp(p.y, a.y, b.y), Mathf::Clamp(p.z, a.z, b.z)};
}

float Bounds::SqrDistance(Vector3 p) const { return (ClosestPoint(p) - p).sqrMagnitude(); }

// Two boxes overlap only if their ranges overlap on all three axes; boxes that merely share a face
// count as intersecting.
bool Bounds::Intersects(const Bounds& o) const {
  Vector3 a = min(), b = max(), c = o.min(), d = o.max();
  return a.x <= d.x && b.x >= c.x && a.y <= d.y && b.y >= c.y && a.z <= d.z && b.z >= c.z;
}

void Bounds::Encapsulate(Vector3 p) { SetMinMax(Vector3::Min(min(), p), Vector3::Max(max(), p)); }

// Adding the two opposite corners is enough, because together they hold the extremes of `b` on
// every axis.
void Bounds::Encapsulate(const Bounds& b) {
  Encapsulate(b.min());
  Encapsulate(b.max());
}

// ---- hits ----

GameObject* RaycastHit::gameObject() const { return collider ? collider->gameObject() : nullptr; }
Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
// A collider that belongs to a body yields the body's transform, which can sit on a different
// object than the collider; gameObject() still names the collider's own object.
Transform* RaycastHit::transform() const {
  if (Rigidbody* rb = rigidbody()) return rb->transform();
  return collider ? collider->transform() : nullptr;
}
Transform* ControllerColliderHit::transform() const { return collider ? collider->transform() : nullptr; }
Rigidbody* ControllerColliderHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

// ---- layers ----

namespace {
// The table is built on first use, so it is ready even for a call made during static
// initialisation. Slots not listed here stay empty, meaning unnamed.
std::array<std::string, 32>& LayerNames() {
  static std::array<std::string, 32> names = [] {
    std::array<std::string, 32> n;
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    n[9] = "Player";
    n[10] = "BrokenPieces";
    n[11] = "BreakableObject";
    n[12] = "FOV";
    n[13] = "Zombie";
    n[14] = "Collectibles";
    n[15] = "Obstacle";
    return n;
  }();
  return names;
}
}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
  // Unnamed slots hold empty strings, so without this check an empty name would match the first of
  // them.
  if (name.empty()) return -1;
  auto& n = LayerNames();
  for (int i = 0; i < 32; ++i)
    if (n[static_cast<size_t>(i)] == name) return i;
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer > 31) return "";
  return LayerNames()[static_cast<size_t>(layer)];
}

// With the initial names, {"Default", "Water"} gives (1 << 0) | (1 << 4) = 17. If no name is known
// the mask is 0, which selects no layer.
int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  int mask = 0;
  for (auto n : names)
    if (int l = NameToLayer(n); l >= 0) mask |= 1 << l;
  return mask;
}

int LayerMask::GetMask(const std::vector<std::string>& names) {
  int mask = 0;
  for (const auto& n : names)
    if (int l = NameToLayer(n); l >= 0) mask |= 1 << l;
  return mask;
}

// Nothing prevents two layers from sharing a name; NameToLayer then returns the lower index.
void LayerMask::SetLayerName(int layer, std::string_view name) {
  if (layer < 0 || layer > 31) {
    Log::Error("LayerMask::SetLayerName: layer " + std::to_string(layer) + " is outside 0..31");
    return;
  }
  LayerNames()[static_cast<size_t>(layer)] = std::string(name);
}

// ---- world queries ----

namespace {
// An explicit Ignore or Collide overrides the world's setting; only UseGlobal reads it.
bool HitsTriggers(const PhysicsWorld* w, QueryTriggerInteraction q) {
  return q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && w->queriesHitTriggers);
}

// Normalises `dir` and caps `maxDistance` in place, so callers must go on with the changed values:
// hit fractions are scaled by the capped length. A direction of (0, 0, 5) becomes (0, 0, 1) and
// the distance keeps its meaning in world units.
bool CleanRay(Vector3& dir, float& maxDistance) {
  float len = dir.magnitude();
  // The negated comparisons also reject NaN, which a plain `len <= 1e-12f` would let through.
  if (!(len > 1e-12f) || !std::isfinite(len) || !(maxDistance > 0)) return false;
  dir = dir / len;
  // The default distance is infinite; the cap gives the ray a usable end point.
  maxDistance = std::min(maxDistance, MAX_RAY);
  return true;
}

/// Leaf visitor for the overlap query: no allocation, filter then the exact sphere test.
struct SphereOverlap final : btDbvt::ICollide {
  QueryFilter filter;
  btVector3 c;
  btScalar r = 0;
  Collider** out = nullptr;
  int cap = 0;
  int count = 0;
  bool stopAtFirst = false;
  // Tree leaves carry a broadphase proxy, whose client object is the collision object. The
  // small-layer scan in OverlapSphere has the object already and calls Visit directly.
  void Process(const btDbvtNode* n) override {
    Visit(static_cast<const btCollisionObject*>(static_cast<btBroadphaseProxy*>(n->data)->m_clientObject));
  }
  void Visit(const btCollisionObject* o) {
    // The walk can still hand over leaves after the buffer is full, so the bound is checked here
    // as well as in Descent.
    if (count >= cap) return;
    if (!filter.Accept(o)) return;
    const btCollisionShape* s = o->getCollisionShape();
    // A body with several shapes is tested child by child, so each touching collider is reported
    // by itself. This relies on child i of the compound being colliders()[i]; the two lists must
    // keep the same order.
    if (o->getUserIndex() == KindRigidbody && s->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
      auto* cs = static_cast<const btCompoundShape*>(s);
      const auto& parts = static_cast<Rigidbody*>(o->getUserPointer())->colliders();
      for (int i = 0; i < cs->getNumChildShapes() && count < cap; ++i) {
        if (SphereTouchesShape(cs->getChildShape(i), o->getWorldTransform() * cs->getChildTransform(i), c, r))
          out[count++] = parts[static_cast<size_t>(i)];
      }
    } else if (SphereTouchesShape(s, o->getWorldTransform(), c, r)) {
      // One shape means one collider: the object's own, or the first part of a body.
      out[count++] = PhysicsWorld::ColliderOf(o, -1);
    }
  }
  // Prunes the rest of the tree once the buffer is full.
  bool Descent(const btDbvtNode*) override { return count < cap; }
};
// Rays and sweeps report their closest hit the same way.
void FillHit(RaycastHit* hit, const btCollisionObject* obj, int part, const btVector3& point, const btVector3& normal,
             btScalar fraction, float maxDistance) {
  // Callers that only need yes or no pass null.
  if (!hit) return;
  // `part` has two meanings: for a rigidbody it is the child shape index and selects the collider,
  // for a standalone collider it is the triangle index.
  bool compound = obj->getUserIndex() == KindRigidbody;
  hit->collider = PhysicsWorld::ColliderOf(obj, compound ? part : -1);
  hit->point = FromBt(point);
  hit->normal = FromBt(normal.normalized());
  hit->distance = fraction * maxDistance;
  hit->triangleIndex = compound ? -1 : part;
}

}  // namespace

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 dir, float maxDistance, int mask, QueryTriggerInteraction q,
                           RaycastHit* hit) {
  if (!CleanRay(dir, maxDistance)) return false;
  // Must precede the test, or the ray could meet colliders at poses their transforms have already
  // left.
  SyncForQuery();
  btVector3 from = ToBt(origin), to = ToBt(origin + dir * maxDistance);
  ClosestRay cb(from, to);
  cb.filter.mask = mask;
  cb.filter.hitTriggers = HitsTriggers(this, q);
  impl_->world.rayTest(from, to, cb);
  if (!cb.hasHit()) return false;
  FillHit(hit, cb.m_collisionObject, cb.part, cb.m_hitPointWorld, cb.m_hitNormalWorld, cb.m_closestHitFraction,
          maxDistance);
  return true;
}

int PhysicsWorld::RaycastAll(Vector3 origin, Vector3 dir, float maxDistance, int mask, QueryTriggerInteraction q,
                             std::vector<RaycastHit>& out) {
  // Cleared before the input check, so a rejected ray leaves no results from an earlier call.
  out.clear();
  if (!CleanRay(dir, maxDistance)) return 0;
  SyncForQuery();
  AllRays cb;
  cb.filter.mask = mask;
  cb.filter.hitTriggers = HitsTriggers(this, q);
  btVector3 from = ToBt(origin), to = ToBt(origin + dir * maxDistance);
  impl_->world.rayTest(from, to, cb);
  for (const auto& h : cb.hits) {
    bool compound = h.obj->getUserIndex() == KindRigidbody;
    RaycastHit r;
    r.collider = ColliderOf(h.obj, compound ? h.part : -1);
    if (!r.collider) continue;
    r.distance = h.fraction * maxDistance;
    // Rebuilt from the distance, as the gathered hits are read here only for object, part,
    // fraction and normal.
    r.point = origin + dir * r.distance;
    r.normal = FromBt(h.normal.normalized());
    r.triangleIndex = compound ? -1 : h.part;
    out.push_back(r);
  }
  // Hits are gathered in no distance order. The stable sort keeps equally distant ones in the
  // order they were gathered.
  std::stable_sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return static_cast<int>(out.size());
}

bool PhysicsWorld::SphereCast(Vector3 origin, float radius, Vector3 dir, float maxDistance, int mask,
                              QueryTriggerInteraction q, RaycastHit* hit) {
  if (!CleanRay(dir, maxDistance) || !(radius > 0)) return false;
  SyncForQuery();
  // One sphere shape is shared by all casts of this world, so its radius has to be set before each
  // sweep.
  impl_->castSphere.setUnscaledRadius(radius);
  btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * maxDistance));
  ClosestSweep cb(from.getOrigin(), to.getOrigin());
  cb.filter.mask = mask;
  cb.filter.hitTriggers = HitsTriggers(this, q);
  impl_->world.convexSweepTest(&impl_->castSphere, from, to, cb);
  if (!cb.hasHit()) return false;
  FillHit(hit, cb.m_hitCollisionObject, cb.part, cb.m_hitPointWorld, cb.m_hitNormalWorld, cb.m_closestHitFraction,
          maxDistance);
  return true;
}

int PhysicsWorld::OverlapSphere(Vector3 c, float r, Collider** out, int cap, int mask, QueryTriggerInteraction q,
                                bool stopAtFirst) {
  // A zero radius is allowed and acts as a point test; negative and NaN radii are refused. Summing
  // the coordinates checks all three at once, because a NaN or infinite one makes the sum
  // non-finite.
  if (!out || cap <= 0 || !(r >= 0) || !std::isfinite(c.x + c.y + c.z)) return 0;
  SyncForQuery();
  SphereOverlap v;
  v.filter.mask = mask;
  v.filter.hitTriggers = HitsTriggers(this, q);
  v.c = ToBt(c);
  v.r = r;
  v.out = out;
  // A capacity of one is what ends the search at the first touching collider.
  v.cap = stopAtFirst ? 1 : cap;
  btVector3 ext(r, r, r);
  btVector3 lo = v.c - ext, hi = v.c + ext;
  // A mask of thinly populated layers (the pick-ups, say) is answered from those layers'
  // own lists instead of a descent through everything near. It finds the same colliders;
  // only their order in `out` may differ from the tree's.
  if (mask != Physics::AllLayers) {
    // Counts the objects in the selected layers first, to choose between scanning their lists and
    // descending the trees.
    size_t members = 0;
    for (int l = 0; l < 32; ++l)
      if ((mask >> l) & 1) members += byLayer_[static_cast<size_t>(l)].size();
    if (members <= SMALL_LAYER_SCAN) {
      for (int l = 0; l < 32 && v.count < v.cap; ++l) {
        if (!((mask >> l) & 1)) continue;
        for (const btCollisionObject* o : byLayer_[static_cast<size_t>(l)]) {
          if (v.count >= v.cap) break;
          const btBroadphaseProxy* h = o->getBroadphaseHandle();
          // The same box rejection the tree descent would do, so the exact sphere test runs only
          // on near objects.
          if (!h || !TestAabbAgainstAabb2(h->m_aabbMin, h->m_aabbMax, lo, hi)) continue;
          v.Visit(o);
        }
      }
      return v.count;
    }
  }
  // The sphere's bounding box steers the descent; Visit then makes the exact test on each leaf
  // reached.
  btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
  // Bullet's own aabbTest builds a stack each call; this keeps one.
  for (btDbvt& set : impl_->broadphase.m_sets) {
    // The count carries over from one tree to the next, so a buffer filled by the first skips the
    // second.
    if (v.count >= v.cap) break;
    set.collideTVNoStackAlloc(set.m_root, box, impl_->nodeStack, v);
  }
  return v.count;
}

// Gives the broadphase box as it stands, without syncing transforms first. Returns false and
// leaves `out` untouched when the collider has no proxy in the world.
bool PhysicsWorld::QueryBounds(const Collider* c, Bounds& out) {
  if (!c || !c->inWorld_) return false;
  // A collider merged into a body has no object of its own, so the result is the box of the whole
  // body, not just of this collider.
  const btCollisionObject* o = c->object_ ? c->object_.get() : c->bodyOwner_ ? c->bodyOwner_->body_.get() : nullptr;
  const btBroadphaseProxy* h = o ? o->getBroadphaseHandle() : nullptr;
  if (!h) return false;
  out.SetMinMax(FromBt(h->m_aabbMin), FromBt(h->m_aabbMax));
  return true;
}

// ---- Physics statics ----

Vector3 Physics::gravity() {
  auto* w = PhysicsWorld::Get();
  // Get() creates the world on demand and yields null only without a current Runtime; getters then
  // return a default and setters do nothing.
  return w ? w->gravity() : Vector3(0, -9.81f, 0);
}
void Physics::set_gravity(Vector3 g) {
  if (auto* w = PhysicsWorld::Get()) w->set_gravity(g);
}
bool Physics::queriesHitTriggers() {
  auto* w = PhysicsWorld::Get();
  return w && w->queriesHitTriggers;
}
void Physics::set_queriesHitTriggers(bool v) {
  if (auto* w = PhysicsWorld::Get()) w->queriesHitTriggers = v;
}
bool Physics::autoSyncTransforms() {
  auto* w = PhysicsWorld::Get();
  return w && w->autoSyncTransforms;
}
void Physics::set_autoSyncTransforms(bool v) {
  if (auto* w = PhysicsWorld::Get()) w->autoSyncTransforms = v;
}
void Physics::SyncTransforms() {
  if (auto* w = PhysicsWorld::Get()) w->SyncTransforms();
}
void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (auto* w = PhysicsWorld::Get()) w->IgnoreLayerCollision(a, b, ignore);
}
bool Physics::GetIgnoreLayerCollision(int a, int b) {
  auto* w = PhysicsWorld::Get();
  return w && w->GetIgnoreLayerCollision(a, b);
}

bool Physics::Raycast(Vector3 o, Vector3 d, RaycastHit& hit, float maxDistance, int mask, QueryTriggerInteraction q) {
  // Reset first, so a miss does not leave the caller with an earlier hit.
  hit = RaycastHit{};
  auto* w = PhysicsWorld::Get();
  return w && w->Raycast(o, d, maxDistance, mask, q, &hit);
}
bool Physics::Raycast(Vector3 o, Vector3 d, float maxDistance, int mask, QueryTriggerInteraction q) {
  auto* w = PhysicsWorld::Get();
  return w && w->Raycast(o, d, maxDistance, mask, q, nullptr);
}
bool Physics::Linecast(Vector3 a, Vector3 b, RaycastHit& hit, int mask, QueryTriggerInteraction q) {
  // The unnormalised difference is fine as a direction, since the world normalises it. From (0, 0,
  // 0) to (0, 3, 4) the ray is 5 long; equal end points have no direction and report no hit.
  return Raycast(a, b - a, hit, (b - a).magnitude(), mask, q);
}
std::vector<RaycastHit> Physics::RaycastAll(Vector3 o, Vector3 d, float maxDistance, int mask, QueryTriggerInteraction q) {
  std::vector<RaycastHit> out;
  if (auto* w = PhysicsWorld::Get()) w->RaycastAll(o, d, maxDistance, mask, q, out);
  return out;
}
bool Physics::SphereCast(Vector3 o, float radius, Vector3 d, RaycastHit& hit, float maxDistance, int mask,
                         QueryTriggerInteraction q) {
  hit = RaycastHit{};
  auto* w = PhysicsWorld::Get();
  return w && w->SphereCast(o, radius, d, maxDistance, mask, q, &hit);
}
int Physics::OverlapSphereNonAlloc(Vector3 p, float r, Collider** results, int size, int mask,
                                   QueryTriggerInteraction q) {
  auto* w = PhysicsWorld::Get();
  return w ? w->OverlapSphere(p, r, results, size, mask, q) : 0;
}
std::vector<Collider*> Physics::OverlapSphere(Vector3 p, float r, int mask, QueryTriggerInteraction q) {
  std::vector<Collider*> out(64);
  auto* w = PhysicsWorld::Get();
  if (!w) return {};
  // Grow until everything fits.
  for (;;) {
    int n = w->OverlapSphere(p, r, out.data(), static_cast<int>(out.size()), mask, q);
    // Only a count below the capacity proves that nothing was cut off. A full buffer may have
    // dropped colliders, so the query is repeated with 64, then 256, then 1024 slots and so on.
    if (n < static_cast<int>(out.size())) {
      out.resize(static_cast<size_t>(n));
      return out;
    }
    out.resize(out.size() * 4);
  }
}
bool Physics::CheckSphere(Vector3 p, float r, int mask, QueryTriggerInteraction q) {
  Collider* one = nullptr;
  auto* w = PhysicsWorld::Get();
  // The single slot only satisfies the buffer requirement; the collider written there is
  // discarded.
  return w && w->OverlapSphere(p, r, &one, 1, mask, q, true) > 0;
}

}  // namespace engine
