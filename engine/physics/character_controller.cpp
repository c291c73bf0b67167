#include "engine/physics/character_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/physics_world_impl.h"

namespace engine {

namespace {

/// Clearance beyond which a narrow-phase test finds nothing: sweeps report a hit only once
/// within 0.001 of a surface, and contacts only count from 1e-4 deep.
constexpr float OUT_OF_REACH = 0.01f;

/// True when `o` cannot be met by the capsule whose box is mn..mx, moving along `dir` (zero:
/// standing): the box of `o`'s shape lies OUT_OF_REACH or more beyond the capsule's on a side
/// the motion does not close (the floor under a capsule going up, along or standing still).
/// Such objects are left out before the narrow phase, whose answer for them is "no hit".
bool OutOfReach(const btCollisionObject* o, const btVector3& mn, const btVector3& mx, const btVector3& dir) {
  if (!pruneOutOfReach) return false;
  btVector3 omn, omx;
  o->getCollisionShape()->getAabb(o->getWorldTransform(), omn, omx);
  for (int k = 0; k < 3; ++k) {
    if ((dir[k] >= 0 && omx[k] + OUT_OF_REACH <= mn[k]) || (dir[k] <= 0 && omn[k] - OUT_OF_REACH >= mx[k])) {
      ++prunedOutOfReach;
      return true;
    }
  }
  return false;
}

/// Sweep filter: solid things the controller's layer collides with, not itself or its children.
struct ControllerSweep final : btCollisionWorld::ClosestConvexResultCallback {
  const btCollisionObject* self = nullptr;
  const Transform* root = nullptr;
  const PhysicsWorld* world = nullptr;
  int layer = 0;
  btVector3 dir;
  btVector3 startMin, startMax;  ///< the capsule's box where the sweep starts
  int part = -1;
  ControllerSweep(const btVector3& a, const btVector3& b) : ClosestConvexResultCallback(a, b) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
    if (o == self || PhysicsWorld::IsTriggerObject(o) || HasNoParts(o)) return false;
    if (!world->LayersCollide(layer, PhysicsWorld::LayerOf(o))) return false;
    Collider* c = PhysicsWorld::ColliderOf(o, -1);
    if (c && c->transform()->IsChildOf(root)) return false;
    return !OutOfReach(o, startMin, startMax, dir);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // Surfaces we are leaving or sliding along do not stop us. Bullet's sweep normals near
    // edges tilt by a few degrees, so "along" means within about 3 degrees.
    if (n.dot(dir) > -0.05f) return m_closestHitFraction;
    part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
  }
};

struct ControllerContacts final : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* self = nullptr;
  const Transform* root = nullptr;
  const PhysicsWorld* world = nullptr;
  int layer = 0;
  btVector3 selfMin, selfMax;  ///< the capsule's box
  btVector3 push{0, 0, 0};
  bool needsCollision(btBroadphaseProxy* p) const override {
    auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
    if (o == self || PhysicsWorld::IsTriggerObject(o) || HasNoParts(o)) return false;
    if (!world->LayersCollide(layer, PhysicsWorld::LayerOf(o))) return false;
    Collider* c = PhysicsWorld::ColliderOf(o, -1);
    if (c && c->transform()->IsChildOf(root)) return false;
    return !OutOfReach(o, selfMin, selfMax, btVector3(0, 0, 0));
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    btScalar d = cp.getDistance();
    if (d >= -1e-4f) return 0;
    // Normal on B points from B to A; push the controller out along it.
    btVector3 n = w0->getCollisionObject() == self ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    btVector3 want = n * -d;
    // Keep the largest push per axis direction so two contacts on one wall do not add up.
    for (int i = 0; i < 3; ++i) {
      if (want[i] > 0) push[i] = std::max(push[i], want[i]);
      else if (want[i] < 0) push[i] = std::min(push[i], want[i]);
    }
    return 0;
  }
};

}  // namespace

struct CharacterController::Sweep {
  bool hit = false;
  float fraction = 1.0f;
  Vector3 point, normal;
  Collider* collider = nullptr;
};

// A move meets a handful of colliders at most (a floor, a wall or two, a crate, another
// character): its hit lists get room for them once, so play never grows them.
constexpr size_t HITS_A_MOVE = 16;

CharacterController::CharacterController() {
  hits_.reserve(HITS_A_MOVE);
  deliveredHits_.reserve(HITS_A_MOVE);
  deliveredColliders_.reserve(HITS_A_MOVE);
}
CharacterController::~CharacterController() = default;

void CharacterController::set_radius(float r) {
  if (!(r > 0)) {
    Log::Error("CharacterController radius must be positive");
    return;
  }
  radius_ = r;
  ShapeChanged();
}

void CharacterController::set_height(float h) {
  if (!(h >= 0)) {
    Log::Error("CharacterController height must not be negative");
    return;
  }
  height_ = h;
  ShapeChanged();
}

void CharacterController::ScaledDims(float& r, float& h) const {
  Vector3 s = transform()->lossyScale();
  r = std::max(1e-3f, radius_ * std::max(std::fabs(s.x), std::fabs(s.z)));
  h = std::max(2.0f * r, height_ * std::fabs(s.y));
}

std::unique_ptr<btCollisionShape> CharacterController::CreateShape(Vector3) {
  float r, h;
  ScaledDims(r, h);
  return std::make_unique<btCapsuleShape>(r, h - 2.0f * r);
}

void CharacterController::WorldPose(Vector3& pos, Quaternion& rot) const {
  // The capsule stays upright whatever the object's rotation.
  pos = transform()->position() + Vector3::Scale(center_, transform()->lossyScale());
  rot = Quaternion::identity();
}

bool CharacterController::SweepOnce(const Vector3& from, const Vector3& delta, Sweep& out) const {
  out = Sweep{};
  float len = delta.magnitude();
  if (len < 1e-7f || !shape_) return false;
  auto* capsule = static_cast<btConvexShape*>(shape_.get());
  btTransform a(btQuaternion::getIdentity(), ToBt(from)), b(btQuaternion::getIdentity(), ToBt(from + delta));
  ControllerSweep cb(a.getOrigin(), b.getOrigin());
  cb.self = object_.get();
  cb.root = transform();
  cb.world = world_;
  cb.layer = gameObject()->layer;
  cb.dir = ToBt(delta / len);
  capsule->getAabb(a, cb.startMin, cb.startMax);
  world_->bulletWorld()->convexSweepTest(capsule, a, b, cb, 0.0f);
  if (!cb.hasHit()) return false;
  out.hit = true;
  out.fraction = cb.m_closestHitFraction;
  out.point = FromBt(cb.m_hitPointWorld);
  out.normal = FromBt(cb.m_hitNormalWorld.normalized());
  bool compound = cb.m_hitCollisionObject->getUserIndex() == KindRigidbody;
  out.collider = PhysicsWorld::ColliderOf(cb.m_hitCollisionObject, compound ? cb.part : -1);
  return true;
}

void CharacterController::RecordHit(const Sweep& s, const Vector3& dir, float len) {
  if (!s.collider) return;
  for (auto& h : hits_)
    if (h.collider == s.collider) return;  // one call per collider per Move
  ControllerColliderHit hit;
  hit.controller = this;
  hit.collider = s.collider;
  hit.gameObject = s.collider->gameObject();
  hit.point = s.point;
  hit.normal = s.normal;
  hit.moveDirection = dir;
  hit.moveLength = len;
  hits_.push_back(hit);
}

void CharacterController::SlideMove(Vector3& pos, Vector3 move, int iterations, bool horizontal, float cosSlope,
                                    float stepTop) {
  float gap = Mathf::Clamp(skinWidth * 0.25f, 0.001f, 0.02f);
  Vector3 firstDir = move.normalized();
  for (int it = 0; it < iterations; ++it) {
    float len = move.magnitude();
    if (len < 1e-6f) return;
    Vector3 dir = move / len;
    // Never turn back against the requested motion (no jitter in corners).
    if (it > 0 && Vector3::Dot(dir, firstDir) <= 0) return;
    // Sweep a little past the move: a surface met right at the end would leave no gap.
    Sweep s;
    float reach = len + 2.0f * gap;
    float along = 1.0f, travel = len;
    if (SweepOnce(pos, dir * reach, s)) {
      along = std::max(0.1f, -Vector3::Dot(dir, s.normal));
      travel = std::min(len, std::max(0.0f, s.fraction * reach - gap / along));
    }
    if (!s.hit || (travel >= len && s.fraction * reach >= len + gap / along)) {
      pos += move;
      return;
    }
    pos += dir * travel;
    RecordHit(s, dir, len);
    Vector3 n = s.normal;
    // A gentle normal above the step height is the rounded edge of a ledge, not a slope.
    bool walkable = n.y >= cosSlope && s.point.y <= stepTop;
    flags_ |= !horizontal ? (dir.y > 0 ? CollidedAbove : CollidedBelow) : (walkable ? CollidedBelow : CollidedSides);
    if (horizontal && !walkable) {
      // Too steep to walk: treat it as an upright wall.
      n.y = 0;
      if (n.sqrMagnitude() < 1e-8f) return;
      n = n.normalized();
    }
    Vector3 rest = dir * (len - travel);
    move = rest - n * Vector3::Dot(rest, n);
    if (horizontal && !walkable) move.y = 0;
  }
}

void CharacterController::Depenetrate(Vector3& pos) {
  if (!object_) return;
  for (int i = 0; i < 4; ++i) {
    object_->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(pos)));
    ControllerContacts cb;
    cb.self = object_.get();
    cb.root = transform();
    cb.world = world_;
    cb.layer = gameObject()->layer;
    object_->getCollisionShape()->getAabb(object_->getWorldTransform(), cb.selfMin, cb.selfMax);
    world_->bulletWorld()->contactTest(object_.get(), cb);
    if (cb.push.length2() < 1e-10f) return;
    pos += FromBt(cb.push);
  }
}

int CharacterController::Move(Vector3 motion) {
  if (!inWorld_ || !world_ || !object_ || !enabled_) return CollisionFlagsNone;
  if (!(std::isfinite(motion.x) && std::isfinite(motion.y) && std::isfinite(motion.z))) {
    Log::Error("CharacterController.Move on '" + name() + "': motion is not finite; ignored");
    return CollisionFlagsNone;
  }
  if (motion.magnitude() < minMoveDistance) return flags_;
  world_->SyncForQuery();
  hits_.clear();
  flags_ = CollisionFlagsNone;
  Vector3 start, pos;
  Quaternion unused;
  WorldPose(start, unused);
  pos = start;
  float r, h;
  ScaledDims(r, h);
  float cosSlope = std::cos(Mathf::Clamp(slopeLimit, 0.0f, 90.0f) * Mathf::Deg2Rad) - 1e-4f;
  bool wasGrounded = grounded_;
  Depenetrate(pos);
  // Short pieces: each sweep stays under the radius so nothing thin is skipped.
  float total = motion.magnitude();
  int pieces = std::clamp(static_cast<int>(std::ceil(total / (0.5f * r))), 1, 256);
  Vector3 piece = motion / static_cast<float>(pieces);
  float step = Mathf::Clamp(stepOffset, 0.0f, h);
  for (int i = 0; i < pieces; ++i) {
    Vector3 side(piece.x, 0, piece.z);
    float lift = 0;
    if (wasGrounded && step > 0 && side.sqrMagnitude() > 1e-12f && piece.y <= 0) {
      Sweep up;
      lift = SweepOnce(pos, Vector3::up() * step, up) ? std::max(0.0f, up.fraction * step - 0.001f) : step;
      pos.y += lift;
    }
    float feet = pos.y - lift - h * 0.5f;
    SlideMove(pos, side, 4, true, cosSlope, feet + step + 0.01f);
    if (piece.y > 0) SlideMove(pos, Vector3::up() * piece.y, 2, false, cosSlope, Mathf::Infinity);
    // Down: undo the lift, fall, and (when walking on ground) snap down small drops.
    float down = lift + std::max(0.0f, -piece.y);
    float snap = (wasGrounded && piece.y <= 0) ? step : 0.0f;
    if (down + snap > 0) {
      Sweep s;
      float gap = Mathf::Clamp(skinWidth * 0.25f, 0.001f, 0.02f);
      float reach = down + snap + gap;
      if (SweepOnce(pos, Vector3::down() * reach, s)) {
        float dist = s.fraction * reach;
        pos.y -= std::clamp(dist - gap, 0.0f, down + snap);
        flags_ |= s.normal.y > 0.05f ? CollidedBelow : CollidedSides;
        RecordHit(s, Vector3::down(), down + snap);
        if (s.normal.y >= cosSlope) wasGrounded = true;
      } else {
        pos.y -= down;
        wasGrounded = false;
      }
    }
  }
  grounded_ = (flags_ & CollidedBelow) != 0;
  // Write back: the transform, then the Bullet object (so the next sync sees no move).
  Vector3 offset = Vector3::Scale(center_, transform()->lossyScale());
  transform()->set_position(pos - offset);
  WorldPose(pos, unused);
  object_->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(pos)));
  world_->UpdateBox(object_.get());
  syncedPos_ = pos;
  syncedRot_ = unused;
  float dt = Time::deltaTime();
  velocity_ = dt > 0 ? (pos - start) / dt : Vector3::zero();
  // Hits go to the behaviours on this object after the move is complete. The delivery lists
  // are kept from move to move (a steady walk along a wall allocates nothing); a move made by
  // a callback of this delivery gets lists of its own.
  const bool nested = delivering_;
  std::vector<ControllerColliderHit> nestedHits;
  std::vector<Ref<Collider>> nestedColliders;
  std::vector<ControllerColliderHit>& hits = nested ? nestedHits : deliveredHits_;
  std::vector<Ref<Collider>>& hitColliders = nested ? nestedColliders : deliveredColliders_;
  hits.clear();
  hits.swap(hits_);
  Ref<GameObject> self(gameObject());
  // Taken before any callback runs: one may destroy a collider that a later hit names.
  hitColliders.clear();
  for (const auto& hit : hits) hitColliders.emplace_back(hit.collider);
  delivering_ = true;
  for (size_t h = 0; h < hits.size(); ++h) {
    for (size_t i = 0; self && i < gameObject()->components().size(); ++i) {
      auto* b = dynamic_cast<Behaviour*>(gameObject()->components()[i].get());
      if (b && !b->IsDestroyRequested() && hitColliders[h]) b->OnControllerColliderHit(hits[h]);
    }
  }
  if (!nested) delivering_ = false;
  return flags_;
}

bool CharacterController::SimpleMove(Vector3 speed) {
  if (!inWorld_ || !enabled_) return false;
  float dt = Time::deltaTime();
  if (grounded_) fallSpeed_ = 0;
  fallSpeed_ += (world_ ? world_->gravity().y : -9.81f) * dt;
  Move(Vector3(speed.x * dt, fallSpeed_ * dt, speed.z * dt));
  if (grounded_) fallSpeed_ = 0;
  return grounded_;
}

}  // namespace engine
