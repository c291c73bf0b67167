/*
 * Connects rigid bodies with Bullet constraints that come and go with the bodies. A joint
 * registers with the world when enabled, and TryCreate does nothing until the bodies it needs are
 * simulated; then Build makes the constraint. SetFrames captures the attachment frames once, and
 * Drop keeps them, so a joint that reconnects holds its first alignment. Changed clears them, so
 * the next build measures from the current poses.
 */
#include "engine/physics/joints.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/physics/bullet_util.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

using physics_detail::FromBt;
using physics_detail::ToBt;

namespace {
btTransform Frame(Vector3 p, Quaternion q) { return physics_detail::ToBt(p, q); }

/// Rotation whose X axis is `x` and Y axis is `y` made perpendicular to it.
Quaternion BasisXY(Vector3 x, Vector3 y) {
  x = x.sqrMagnitude() > 1e-12f ? x.normalized() : Vector3::right();
  y = y - x * Vector3::Dot(x, y);
  // Y was parallel to X or zero, so another axis is chosen. X = (1, 0, 0) takes up; X = (0, 1, 0)
  // is too close to up and takes forward.
  if (y.sqrMagnitude() < 1e-8f) y = std::fabs(x.y) < 0.9f ? Vector3::up() - x * x.y : Vector3::forward() - x * x.z;
  y = y.normalized();
  Vector3 z = Vector3::Cross(x, y);
  // The constructor takes rows, so the three axes end up as columns.
  btMatrix3x3 m(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
  btQuaternion q;
  m.getRotation(q);
  return FromBt(q);
}
}  // namespace

Joint::Joint() = default;

Joint::~Joint() {
  if (world_) world_->RemoveJoint(this);
}

void Joint::set_connectedBody(Rigidbody* rb) {
  connected_ = rb;
  Changed();
}

void Joint::Changed() {
  framesSet_ = false;
  Drop();
  // Drop returns early when there is no constraint, so the joint is marked pending here as well.
  if (world_) world_->MarkJointsPending();  // e.g. a new connected body that is already simulated
}

void Joint::InternalEnable() {
  if (registered_) return;
  if (auto* w = PhysicsWorld::Get()) w->AddJoint(this);
}

void Joint::InternalDisable() {
  if (registered_ && world_) world_->RemoveJoint(this);
}

void Joint::InternalDestroy() {
  if (registered_ && world_) world_->RemoveJoint(this);
}

void Joint::Drop() {
  if (!constraint_) return;
  // The world must release the constraint before it is freed below. This also edits each body's
  // joints_, so callers must not be iterating that list directly.
  if (world_) world_->bulletWorld()->removeConstraint(constraint_.get());
  for (Rigidbody* rb : {bodyA_, bodyB_})
    if (rb) rb->joints_.erase(std::remove(rb->joints_.begin(), rb->joints_.end(), this), rb->joints_.end());
  bodyA_ = bodyB_ = nullptr;
  constraint_.reset();
  if (world_) world_->MarkJointsPending();  // it reconnects as soon as both bodies are back
}

void Joint::TryCreate() {
  if (constraint_ || broken_ || !world_) return;
  Rigidbody* a = own_.Get();
  if (!a) {
    a = GetComponent<Rigidbody>();
    own_ = a;
  }
  Rigidbody* b = connected_.Get();
  if (!a || !a->inWorld_ || !a->body_ || !a->body_->isInWorld()) return;
  if (b && (!b->inWorld_ || !b->body_ || !b->body_->isInWorld() || b == a)) return;
  // An empty handle means no body was ever set, and the joint then ties to the world.
  if (!b && connected_.GetHandle()) return;  // the connected body is gone: stay loose
  constraint_ = Build(a, b);
  if (!constraint_) return;
  // Bullet compares impulses, so force is multiplied by the step: 100 N at a 0.02 s step gives 2.
  if (std::isfinite(breakForce) && breakForce > 0)
    constraint_->setBreakingImpulseThreshold(breakForce * Time::fixedDeltaTime());
  // Bullet's flag means "disable collisions between the linked bodies", hence the negation.
  world_->bulletWorld()->addConstraint(constraint_.get(), !enableCollision);
  bodyA_ = a;
  bodyB_ = b;
  a->joints_.push_back(this);
  if (b) b->joints_.push_back(this);
}

void Joint::SetFrames(Rigidbody* a, Rigidbody* b, Quaternion basis) {
  if (framesSet_) return;
  // Bullet body transforms carry no scale, so it is applied to the anchor here.
  pivotA_ = Vector3::Scale(anchor, a->transform()->lossyScale());
  frameA_ = basis;
  btTransform worldFrame = a->body_->getWorldTransform() * Frame(pivotA_, frameA_);
  // With no rotations, a at height 5 and an anchor 1 above it put the frame at 6; for b at height
  // 4, pivotB_ is 2 up.
  btTransform fb = b ? b->body_->getWorldTransform().inverse() * worldFrame : worldFrame;
  pivotB_ = FromBt(fb.getOrigin());
  frameB_ = FromBt(fb.getRotation());
  framesSet_ = true;
}

std::unique_ptr<btTypedConstraint> CharacterJoint::Build(Rigidbody* a, Rigidbody* b) {
  SetFrames(a, b, BasisXY(axis, swingAxis));
  float lo = Mathf::Clamp(lowTwistLimit, -180.0f, 0.0f), hi = Mathf::Clamp(highTwistLimit, 0.0f, 180.0f);
  // Bullet's twist range is symmetric: turn frame A to the middle of [lo, hi].
  float mid = (lo + hi) * 0.5f, span = std::max(1.0f, (hi - lo) * 0.5f);
  // Limits -20 and 70 give mid 25 and span 45. The turn stays in a local, so repeated builds do
  // not add it to frameA_ again.
  btTransform fa = Frame(pivotA_, frameA_) * btTransform(btQuaternion(btVector3(1, 0, 0), mid * Mathf::Deg2Rad));
  btTransform fb = Frame(pivotB_, frameB_);
  std::unique_ptr<btConeTwistConstraint> c =
      b ? std::make_unique<btConeTwistConstraint>(*a->bulletBody(), *b->bulletBody(), fa, fb)
        : std::make_unique<btConeTwistConstraint>(*a->bulletBody(), fa);
  float s1 = Mathf::Clamp(swing1Limit, 1.0f, 180.0f) * Mathf::Deg2Rad;
  float s2 = Mathf::Clamp(swing2Limit, 1.0f, 180.0f) * Mathf::Deg2Rad;
  // Bullet: span 1 turns about the frame's Z, span 2 about its Y (our swing axis).
  c->setLimit(s2, s1, span * Mathf::Deg2Rad);
  return c;
}

std::unique_ptr<btTypedConstraint> HingeJoint::Build(Rigidbody* a, Rigidbody* b) {
  // Bullet hinges turn about the frame's Z axis.
  Quaternion basis = BasisXY(axis, std::fabs(axis.normalized().y) < 0.9f ? Vector3::up() : Vector3::forward());
  // Multiplied on the right, so Z first turns onto X and the basis then carries X onto the axis.
  basis = basis * Quaternion::AngleAxis(90.0f, Vector3::up());  // frame Z = hinge axis
  SetFrames(a, b, basis);
  btTransform fa = Frame(pivotA_, frameA_), fb = Frame(pivotB_, frameB_);
  std::unique_ptr<btHingeConstraint> h = b ? std::make_unique<btHingeConstraint>(*a->bulletBody(), *b->bulletBody(), fa, fb)
                                           : std::make_unique<btHingeConstraint>(*a->bulletBody(), fa);
  // Limits given in reverse are sorted: 90 and -30 become -30..90.
  if (useLimits) h->setLimit(std::min(minLimit, maxLimit) * Mathf::Deg2Rad, std::max(minLimit, maxLimit) * Mathf::Deg2Rad);
  return h;
}

float HingeJoint::angle() const {
  auto* h = static_cast<btHingeConstraint*>(bulletConstraint());
  // Reads 0 while the joint has no constraint.
  return h ? h->getHingeAngle() * Mathf::Rad2Deg : 0.0f;
}

}  // namespace engine
