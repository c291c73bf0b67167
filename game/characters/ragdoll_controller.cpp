#include "game/characters/ragdoll_controller.h"

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/collider.h"
#include "engine/physics/joints.h"
#include "engine/physics/rigidbody.h"
#include "game/characters/figure_animator.h"

namespace game {

namespace {

struct PartShape {
  const char* name;
  bool sphere;
  float radius;          ///< metres
  float height;          ///< metres, capsules only
  engine::Vector3 center;  ///< collider centre in the part's space
  engine::Vector3 anchor;  ///< joint point in the part's space (the hips have none)
  float massShare;       ///< of the ragdoll's total mass
};

// Arms and legs pivot at the part's origin and hang down; the head sits on the neck below it.
constexpr PartShape PART_SHAPES[] = {
    {"Body", false, 0.26f, 1.0f, {0, 0, 0}, {0, 0, 0}, 0.45f},
    {"Head", true, 0.25f, 0, {0, 0, 0}, {0, -0.22f, 0}, 0.11f},
    {"ArmL", false, 0.08f, 0.64f, {0, -0.32f, 0}, {0, 0, 0}, 0.08f},
    {"ArmR", false, 0.08f, 0.64f, {0, -0.32f, 0}, {0, 0, 0}, 0.08f},
    {"LegL", false, 0.1f, 0.72f, {0, -0.36f, 0}, {0, 0, 0}, 0.14f},
    {"LegR", false, 0.1f, 0.72f, {0, -0.36f, 0}, {0, 0, 0}, 0.14f},
};

}  // namespace

void RagdollController::Awake() {
  if (!animator) animator = GetComponent<engine::Animator>();
  if (!animator) animator = GetComponentInParent<engine::Animator>();
  DefaultLocalPosition = transform()->localPosition();
  DefaultLocalRotation = transform()->localRotation();
  if (ragdollRigidbodies.empty()) BuildFromParts();
  for (engine::Rigidbody* body : RagdollRigidbodies()) {
    engine::Transform* t = body->transform();
    rest_.push_back({t, t->localPosition(), t->localRotation()});
  }
  // Not the virtual switch: a subclass's override must not count the set-up as a switch.
  ApplyBodies(active);
  EnableFigureAnimation(!active);
}

void RagdollController::BuildFromParts() {
  float mass = totalMass > 0 ? totalMass : 60.0f;
  engine::Rigidbody* hips = nullptr;
  for (const PartShape& shape : PART_SHAPES) {
    engine::Transform* part = transform()->Find(shape.name);
    if (!part) continue;
    engine::GameObject* go = part->gameObject();
    go->layer = RAGDOLL_LAYER;
    if (shape.sphere) {
      auto* c = go->AddComponent<engine::SphereCollider>();
      c->set_radius(shape.radius);
      c->set_center(shape.center);
    } else {
      auto* c = go->AddComponent<engine::CapsuleCollider>();
      c->set_radius(shape.radius);
      c->set_height(shape.height);
      c->set_center(shape.center);
    }
    auto* body = go->AddComponent<engine::Rigidbody>();
    body->mass = mass * shape.massShare;
    body->angularDrag = 0.5f;
    body->sleepThreshold = SLEEP_THRESHOLD;
    if (!hips) {
      // The first part found is the hips: every limb hangs from it.
      hips = body;
      hip = part;
    } else {
      auto* joint = go->AddComponent<engine::CharacterJoint>();
      joint->anchor = shape.anchor;
      joint->axis = {0, -1, 0};
      joint->swingAxis = {1, 0, 0};
      joint->set_connectedBody(hips);
    }
    ragdollRigidbodies.emplace_back(body);
  }
}

void RagdollController::ApplyBodies(bool on) {
  for (engine::Rigidbody* body : RagdollRigidbodies()) {
    body->set_isKinematic(!on);
    body->collisionDetectionMode = on ? engine::CollisionDetectionMode::Continuous : engine::CollisionDetectionMode::Discrete;
    // Off, the parts collide with nothing, so the character's own controller never meets them.
    std::vector<engine::Collider*> colliders;
    body->gameObject()->GetComponents(colliders);
    for (engine::Collider* c : colliders) c->set_enabled(on);
  }
}

void RagdollController::EnableFigureAnimation(bool on) {
  if (engine::Exists(animator)) animator->set_enabled(on);
  if (FigureAnimator* figure = GetComponentInParent<FigureAnimator>()) figure->set_enabled(on);
}

void RagdollController::SetRagdollActive(bool isActive) {
  bool wasActive = active;
  active = isActive;
  ApplyBodies(isActive);
  if (wasActive == isActive) return;
  EnableFigureAnimation(!isActive);
  if (isActive) return;

  // Standing up: the facing comes from where the hips fell, before the parts take their
  // places on the figure again.
  engine::Vector3 here = transform()->position();
  engine::Vector3 offset = hip ? hip->position() - here : engine::Vector3::zero();
  offset.y = 0;
  for (const PartRest& r : rest_) {
    engine::Transform* part = r.part.Get();
    if (!part) continue;
    part->set_localPosition(r.localPosition);
    part->set_localRotation(r.localRotation);
  }
  if (offset == engine::Vector3::zero()) return;
  engine::Transform* root = transform()->root();
  root->set_rotation(engine::Quaternion::LookRotation(offset));
  root->set_position(GetOnGroundPosition(here));
  transform()->set_localPosition(DefaultLocalPosition);
  transform()->set_localRotation(DefaultLocalRotation);
}

engine::Vector3 RagdollController::GetOnGroundPosition(engine::Vector3 position) const {
  engine::NavMeshHit hit;
  if (gameObject()->activeInHierarchy() &&
      engine::NavMesh::SamplePosition(position, hit, GROUND_SEARCH_DISTANCE, engine::NavMesh::AllAreas))
    return hit.position;
  return position;
}

}  // namespace game
