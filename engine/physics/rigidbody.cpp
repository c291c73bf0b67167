/*
 * Wraps one Bullet rigid body and keeps it in step with the component's public fields. SetParts
 * calls RebuildShape when the colliders, their versions or the scale differ; that creates the body
 * if needed and voids the applied mass and CCD state, so ApplySettings has to run afterwards.
 * ApplySettings compares most fields with their applied copies and pushes the differences. Force
 * and velocity calls act on the body at once and are dropped while it is missing or kinematic,
 * whereas moves made in the world are only stored as targets.
 */
#include "engine/physics/rigidbody.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/bullet_util.h"
#include "engine/physics/collider.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics_world.h"

namespace engine {

using physics_detail::FromBt;
using physics_detail::ToBt;

namespace {
Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
}  // namespace

Rigidbody::Rigidbody() = default;

// Tests world_ alone, unlike InternalDisable, so the world drops its pointer even if the body is
// not in it at that moment.
Rigidbody::~Rigidbody() {
  if (world_) world_->ForgetRigidbody(this);
}

void Rigidbody::InternalEnable() {
  if (inWorld_) return;
  if (auto* w = PhysicsWorld::Get()) w->AddRigidbody(this);
}

void Rigidbody::InternalDisable() {
  if (inWorld_ && world_) world_->RemoveRigidbody(this);
}

void Rigidbody::InternalDestroy() {
  if (inWorld_ && world_) world_->RemoveRigidbody(this);
}

// Only tells the world; the mass is switched to or from zero by ApplySettings.
void Rigidbody::set_isKinematic(bool k) {
  if (k == isKinematic_) return;
  isKinematic_ = k;
  if (inWorld_ && world_) world_->RigidbodyChanged(this);
}

Vector3 Rigidbody::velocity() const { return body_ ? FromBt(body_->getLinearVelocity()) : Vector3::zero(); }
Vector3 Rigidbody::angularVelocity() const { return body_ ? FromBt(body_->getAngularVelocity()) : Vector3::zero(); }

void Rigidbody::set_velocity(Vector3 v) {
  if (!body_ || isKinematic_) return;
  body_->setLinearVelocity(ToBt(v));
  // A sleeping body is not integrated, so without the wake-up the new velocity would have no
  // effect.
  body_->activate(true);
}

void Rigidbody::set_angularVelocity(Vector3 w) {
  if (!body_ || isKinematic_) return;
  body_->setAngularVelocity(ToBt(w));
  body_->activate(true);
}

// In the world the simulated pose is the answer, not the transform, which is written separately by
// WritePose.
Vector3 Rigidbody::position() const {
  if (body_ && inWorld_) return FromBt(body_->getWorldTransform().getOrigin());
  return transform()->position();
}

Quaternion Rigidbody::rotation() const {
  if (body_ && inWorld_) return FromBt(body_->getWorldTransform().getRotation());
  return transform()->rotation();
}

void Rigidbody::AddForce(Vector3 f, ForceMode mode) {
  if (!body_ || isKinematic_) return;
  if (!(std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.z))) {
    Log::Error("Rigidbody.AddForce on '" + name() + "': force is not finite; ignored");
    return;
  }
  // Same fallback as in ApplySettings, so a mass of zero or less counts as 1 in both places.
  float m = mass > 0 ? mass : 1.0f;
  // Bullet applies the linear factor to forces itself, but not to a velocity that is set. The two
  // modes that set velocity multiply by it here, or they would push along frozen axes.
  btVector3 lf = body_->getLinearFactor();
  switch (mode) {
    case ForceMode::Force: body_->applyCentralForce(ToBt(f)); break;
    // Multiplied by the mass because the step divides by it again, leaving f as the acceleration.
    case ForceMode::Acceleration: body_->applyCentralForce(ToBt(f * m)); break;
    // Read the mass field directly: it may have changed since the last step pushed it.
    case ForceMode::Impulse: body_->setLinearVelocity(body_->getLinearVelocity() + ToBt(f / m) * lf); break;
    case ForceMode::VelocityChange: body_->setLinearVelocity(body_->getLinearVelocity() + ToBt(f) * lf); break;
  }
  body_->activate(true);
}

void Rigidbody::AddTorque(Vector3 t, ForceMode mode) {
  if (!body_ || isKinematic_) return;
  btVector3 af = body_->getAngularFactor();
  switch (mode) {
    case ForceMode::Force: body_->applyTorque(ToBt(t)); break;
    case ForceMode::Acceleration:
      // Torque is inertia times angular acceleration; Bullet keeps the inverse world inertia, so
      // it is inverted back.
      body_->applyTorque(body_->getInvInertiaTensorWorld().inverse() * ToBt(t));
      break;
    case ForceMode::Impulse: body_->applyTorqueImpulse(ToBt(t)); break;
    case ForceMode::VelocityChange: body_->setAngularVelocity(body_->getAngularVelocity() + ToBt(t) * af); break;
  }
  body_->activate(true);
}

void Rigidbody::AddExplosionForce(float force, Vector3 at, float radius, float upwardsModifier, ForceMode mode) {
  Vector3 p = position();
  float dist = Vector3::Distance(p, at);
  if (radius > 0 && dist > radius) return;
  // With radius 10 and distance 4 the factor is 0.6. Distance is measured to the real centre; the
  // lowered one below affects direction only.
  float falloff = radius > 0 ? 1.0f - dist / radius : 1.0f;
  // Lowering the apparent centre tilts the push upwards.
  Vector3 dir = p - (at - Vector3::up() * upwardsModifier);
  // A body right at the centre has no direction to normalize, so it goes straight up.
  dir = dir.sqrMagnitude() > 1e-12f ? dir.normalized() : Vector3::up();
  AddForce(dir * (force * falloff), mode);
}

void Rigidbody::MovePosition(Vector3 p) {
  if (!inWorld_) {
    transform()->set_position(p);
    return;
  }
  // A second call before the target is used replaces the first.
  hasMoveTarget_ = true;
  movePos_ = p;
}

void Rigidbody::MoveRotation(Quaternion q) {
  if (!inWorld_) {
    transform()->set_rotation(q);
    return;
  }
  hasRotTarget_ = true;
  moveRot_ = q.normalized();
}

void Rigidbody::Sleep() {
  if (!body_ || isKinematic_) return;
  body_->setActivationState(ISLAND_SLEEPING);
  if (world_) world_->NoteSleeper();
}

void Rigidbody::WakeUp() {
  if (body_ && !isKinematic_) body_->activate(true);
}

bool Rigidbody::IsSleeping() const {
  return body_ && !isKinematic_ && body_->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::SetParts(const std::vector<Collider*>& parts) {
  // Requiring body_ makes the first call build even for an empty list. Equal part lists also
  // guarantee that partVersions_ is long enough for the loop below.
  bool same = parts == parts_ && Abs(transform()->lossyScale()) == builtScale_ && body_;
  for (size_t i = 0; same && i < parts.size(); ++i) same = partVersions_[i] == parts[i]->shapeVersion_;
  if (same) return;
  parts_ = parts;
  partVersions_.clear();
  for (Collider* c : parts_) partVersions_.push_back(c->shapeVersion_);
  RebuildShape();
}

void Rigidbody::RebuildShape() {
  builtScale_ = Abs(transform()->lossyScale());
  Vector3 scale = transform()->lossyScale();
  // The false leaves out the compound's AABB tree, which is what makes TreelessCompoundAlgorithm
  // take its pairs instead of the fallback.
  auto compound = std::make_unique<btCompoundShape>(false, static_cast<int>(parts_.size()));
  for (Collider* c : parts_) {
    btTransform local;
    local.setIdentity();
    local.setOrigin(ToBt(Vector3::Scale(c->center_, scale)));
    compound->addChildShape(local, c->shape_.get());
  }
  btCollisionShape* use = compound.get();
  // One centred collider: its own shape, so Bullet can sweep it (CCD needs a convex shape).
  if (parts_.size() == 1 && parts_[0]->center_ == Vector3::zero() && parts_[0]->shape_->isConvex())
    use = parts_[0]->shape_.get();
  // A Bullet body needs a shape even when no collider supplies one.
  if (parts_.empty()) {
    if (!placeholder_) placeholder_ = std::make_unique<btSphereShape>(0.05f);
    use = placeholder_.get();
  }
  if (!body_) {
    // Mass and inertia of 1 are provisional; ApplySettings replaces them.
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, use, btVector3(1, 1, 1));
    body_ = std::make_unique<btRigidBody>(info);
    body_->setUserIndex(physics_detail::KindRigidbody);
    body_->setUserPointer(this);
  } else {
    body_->setCollisionShape(use);
  }
  // Frees the previous compound, so it must come after the body has been given its new shape.
  compound_ = std::move(compound);
  // Inertia and CCD sizes depend on the shape, so both are marked stale even if the fields did not
  // change.
  appliedMass_ = -1;
  ccdApplied_ = false;
}

void Rigidbody::ApplySettings(float dt) {
  if (!body_) return;
  float m = mass > 0 ? mass : 1.0f;
  if (isKinematic_) {
    // An applied mass of 0 marks the kinematic state. As m is never 0, returning to dynamic always
    // pushes the real mass again.
    if (appliedMass_ != 0) {
      body_->setMassProps(0, btVector3(0, 0, 0));
      body_->setLinearVelocity(btVector3(0, 0, 0));
      body_->setAngularVelocity(btVector3(0, 0, 0));
      appliedMass_ = 0;
    }
  } else if (appliedMass_ != m) {
    btVector3 inertia(1, 1, 1);
    if (!parts_.empty()) {
      body_->getCollisionShape()->calculateLocalInertia(m, inertia);
    } else {
      inertia *= 0.4f * m * 0.25f;  // a 0.5 m sphere: some inertia even with no solid shape
    }
    body_->setMassProps(m, inertia);
    body_->updateInertiaTensor();
    appliedMass_ = m;
  }
  if (dt > 0 && (drag != appliedDrag_ || angularDrag != appliedAngularDrag_ || dt != appliedDt_)) {
    // Bullet damps by (1 - d)^dt; match v *= 1 / (1 + drag * dt) a step.
    auto toDamping = [dt](float d) {
      d = std::max(0.0f, d);
      // With drag 2 and dt 0.5 this gives 1 - 2^-2 = 0.75; Bullet then scales by 0.25^0.5 = 0.5,
      // equal to 1 / (1 + 2 * 0.5).
      return Mathf::Clamp01(1.0f - std::pow(1.0f + d * dt, -1.0f / dt));
    };
    body_->setDamping(toDamping(drag), toDamping(angularDrag));
    appliedDrag_ = drag;
    appliedAngularDrag_ = angularDrag;
    appliedDt_ = dt;
  }
  if (constraints != appliedConstraints_) {
    auto on = [this](int flag) { return (constraints & flag) ? 0.0f : 1.0f; };
    body_->setLinearFactor(btVector3(on(FreezePositionX), on(FreezePositionY), on(FreezePositionZ)));
    body_->setAngularFactor(btVector3(on(FreezeRotationX), on(FreezeRotationY), on(FreezeRotationZ)));
    appliedConstraints_ = constraints;
  }
  int g = useGravity ? 1 : 0;
  if (g != appliedGravity_ && world_) {
    if (useGravity) {
      // The flag keeps the world from overwriting the body's own gravity, so it is cleared here
      // and set in the other branch.
      body_->setFlags(body_->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
      body_->setGravity(ToBt(world_->gravity()));
    } else {
      body_->setFlags(body_->getFlags() | BT_DISABLE_WORLD_GRAVITY);
      body_->setGravity(btVector3(0, 0, 0));
    }
    appliedGravity_ = g;
  }
  if (!ccdApplied_ || collisionDetectionMode != appliedCcd_) {
    if (collisionDetectionMode != CollisionDetectionMode::Discrete) {
      btVector3 mn, mx;
      body_->getCollisionShape()->getAabb(btTransform::getIdentity(), mn, mx);
      btVector3 ext = mx - mn;
      // A thinnest side of 0.4 gives a motion threshold of 0.2 and a swept radius of 0.16; the
      // floor of 0.01 keeps both above zero, which would turn CCD off.
      float smallest = std::max(0.01f, std::min({ext.x(), ext.y(), ext.z()}));
      // CCD kicks in once a step moves more than half the thinnest side.
      body_->setCcdMotionThreshold(smallest * 0.5f);
      body_->setCcdSweptSphereRadius(smallest * 0.4f);
    } else {
      body_->setCcdMotionThreshold(0);
      body_->setCcdSweptSphereRadius(0);
    }
    appliedCcd_ = collisionDetectionMode;
    ccdApplied_ = true;
  }
  // Energy per kg is v² / 2, so 0.005 becomes 0.1 m/s, and 0.2 rad/s for spin.
  float lin = std::sqrt(2.0f * std::max(0.0f, sleepThreshold));
  body_->setSleepingThresholds(lin, lin * 2.0f);
}

void Rigidbody::WritePose(Vector3 p, Quaternion q) {
  Transform* t = transform();
  t->set_position(p);
  t->set_rotation(q);
  // Keep what the transform reads back, so the next sync sees no teleport.
  syncedPos_ = t->position();
  syncedRot_ = t->rotation();
  // Read after both setters, since either may change the stamp.
  syncedStamp_ = t->worldChangeStamp();
}

}  // namespace engine
