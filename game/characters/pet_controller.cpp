/*
 * Moves a pet after its owner by letting a navigation agent plan the path and copying the agent's
 * next position onto the transform. Init binds the owner and places pet and agent together; Update
 * then does nothing until that has happened, or once the owner is gone. Both draw on the same
 * timed follow offset.
 */
#include "game/characters/pet_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/core/transform.h"
#include "engine/nav/nav_mesh_agent.h"
#include "game/characters/character.h"

namespace game {

// Awake and Init both call this, so either may come first; an agent already found or added is
// reused.
void PetController::SetupAgent() {
  if (!navMeshAgent) navMeshAgent = GetComponent<engine::NavMeshAgent>();
  if (!navMeshAgent) navMeshAgent = gameObject()->AddComponent<engine::NavMeshAgent>();
  // The pet moves and turns itself from the agent's next position.
  navMeshAgent->updatePosition = false;
  navMeshAgent->updateRotation = false;
}

void PetController::Awake() {
  if (!animator) animator = GetComponentInChildren<engine::Animator>(true);
  SetupAgent();
}

void PetController::Init(Character* newOwner) {
  if (!newOwner) return;
  SetupAgent();
  // Set before the offset is asked for, since that reads the owner's facing.
  transPlayer = newOwner->transform();
  engine::Vector3 at = transPlayer->position() + GetOffsetPositionTowardOwner();
  transform()->set_position(at);
  // With updatePosition off, the agent is placed separately from the transform.
  navMeshAgent->Warp(at);
  owner = newOwner;
  ownerRef_ = engine::Ref<Character>(newOwner);
  if (animator) animator->SetTrigger("Action");
}

// The raw pointer is only tested for being set; the reference tells whether the owner still
// exists.
Character* PetController::LiveOwner() const { return owner ? ownerRef_.Get() : nullptr; }

void PetController::OnDestroy() {
  // An owner that has since taken another pet keeps that one.
  if (Character* o = LiveOwner(); o && o->petController == this) o->petController = nullptr;
  owner = nullptr;
}

float PetController::Speed() const {
  Character* o = LiveOwner();
  return std::max(o ? o->Speed() : 0.0f, speed);
}

engine::Vector3 PetController::GetOffsetPositionTowardOwner() {
  // Each call uses up a frame's time, so a second call in one frame would shorten the offset's
  // life.
  if (offsetTimeCounter > 0) {
    offsetTimeCounter -= engine::Time::deltaTime();
    return offsetLastPosition;
  }
  offsetTimeCounter = offsetTimeDelay;
  engine::Vector3 back = transPlayer ? transPlayer->forward() * -1.0f : engine::Vector3{0, 0, -1};
  // An owner facing +z has its back at -90, made 270 degrees; a random turn of -90 gives 180, so
  // at radius 3 the offset is (-3, 0, 0).
  float angle = std::atan2(back.z, back.x) * engine::Mathf::Rad2Deg;
  if (angle < 0) angle += 360;
  angle += static_cast<float>(engine::Random::Range(-90, 90));
  float rad = angle * engine::Mathf::Deg2Rad;
  offsetLastPosition = engine::Vector3{std::cos(rad), 0, std::sin(rad)} * radiusBehindOwner;
  return offsetLastPosition;
}

void PetController::Update() {
  if (!LiveOwner() || !transPlayer || !navMeshAgent) return;
  engine::Vector3 ownerPos = transPlayer->position();
  target = ownerPos + GetOffsetPositionTowardOwner();
  // Left off the mesh (its owner carried into the next level): it joins the owner there.
  if (!navMeshAgent->isOnNavMesh()) {
    engine::NavMeshHit hit;
    // If no mesh lies in reach, the pet stays put and tries again next frame.
    if (!engine::NavMesh::SamplePosition(target, hit, radiusBehindOwner + 2.0f, engine::NavMesh::AllAreas)) return;
    navMeshAgent->Warp(hit.position);
  }
  navMeshAgent->SetDestination(target);
  engine::Transform* self = transform();
  engine::Vector3 pos = self->position();
  float d = engine::Vector3::Distance(ownerPos, pos);
  // Speed grows with the distance to the owner: at radius 3 and speed 8 it is 4 at 3 units, 8 at
  // 6, and capped at 20 from 15 on.
  navMeshAgent->speed = std::min(Speed() * d / (2 * radiusBehindOwner), MAX_SPEED);
  engine::Vector3 next = navMeshAgent->nextPosition();
  engine::Vector3 step = next - pos;
  if (animator) animator->SetBool("Run", step.sqrMagnitude() > 0);
  engine::Vector3 flat{step.x, 0, step.z};
  // A step with almost no horizontal part gives no direction to face, so the pet keeps its
  // rotation.
  if (flat.sqrMagnitude() > 1e-10f) {
    self->set_rotation(engine::Quaternion::RotateTowards(self->rotation(), engine::Quaternion::LookRotation(flat),
                                                         MAX_TURN_STEP));
  }
  self->set_position(next);
}

}  // namespace game
