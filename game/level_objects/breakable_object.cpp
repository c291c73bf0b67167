/*
 * Records the local pose of each loose piece once in Awake and writes it back on every Reset, so a
 * smashed prop becomes whole again. The three pose lists run parallel to rigidbodies and are
 * matched by index.
 */
#include "game/level_objects/breakable_object.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/tween/tweens.h"

namespace game {

void BreakableObject::Awake() {
  if (rigidbodies.empty()) rigidbodies = gameObject()->GetComponentsInChildren<engine::Rigidbody>(true);
  if (!collider) collider = GetComponent<engine::BoxCollider>();
  if (!navMeshObstacle) navMeshObstacle = GetComponent<engine::NavMeshObstacle>();
  positions.clear();
  rotations.clear();
  localScales.clear();
  for (engine::Rigidbody* rb : rigidbodies) {
    engine::Transform* t = rb ? rb->transform() : nullptr;
    // A null body still gets a default entry, so the indexes stay aligned: if body 1 of 3 is null,
    // body 2 still finds its pose at index 2.
    positions.push_back(t ? t->localPosition() : engine::Vector3::zero());
    rotations.push_back(t ? t->localRotation() : engine::Quaternion::identity());
    localScales.push_back(t ? t->localScale() : engine::Vector3::one());
  }
  recorded = true;
}

void BreakableObject::Reset() {
  if (!recorded) return;  // the pose is recorded at creation; OnEnable may come first
  if (collider) collider->set_enabled(true);
  if (navMeshObstacle) navMeshObstacle->set_enabled(true);
  for (size_t i = 0; i < rigidbodies.size() && i < positions.size(); ++i) {
    engine::Rigidbody* rb = rigidbodies[i];
    if (!rb) continue;
    engine::Transform* t = rb->transform();
    // A tween left running on the piece would overwrite the restored pose.
    engine::Tweens::Kill(t);
    rb->set_velocity(engine::Vector3::zero());
    rb->set_angularVelocity(engine::Vector3::zero());
    rb->set_isKinematic(true);
    t->set_localPosition(positions[i]);
    t->set_localRotation(rotations[i]);
    t->set_localScale(localScales[i]);
  }
}

}  // namespace game
