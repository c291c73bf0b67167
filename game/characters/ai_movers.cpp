/*
 * Steers computer-controlled characters through their navigation agent. Each Move first runs the
 * shared start in AIMover, which releases a stopped agent and refreshes its speed, and then calls
 * GetNextPosition, which chooses or updates the destination. The chaser and the target mover
 * depend on a Target set from outside and give the agent no new destination while it is missing or
 * inactive. Death and level end stop the agent through event subscriptions, and that stop holds
 * only until Move runs again.
 */
#include "game/characters/ai_movers.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/nav/nav_mesh.h"
#include "game/characters/character.h"
#include "game/game/game_manager.h"
#include "game/game/level_manager.h"

namespace game {

// ---- common ----

AIMover::AIMover(Character* owner) : MoveBehaviour(owner), navMeshAgent(owner->NavMeshAgent()) {
  // Held as members, so a replaced machine's movers stop listening with it.
  dieSub_ = Character::OnDie.Subscribe([this](Character* c, Character*) { StopMoving(c); });
  // Without a GameManager at construction, this mover never hears of the level end.
  if (GameManager::Instance)
    levelEndSub_ = GameManager::Instance->OnLevelEnd.Subscribe([this](LevelResult r) { StopMoving(r); });
}

void AIMover::Move() {
  engine::NavMeshAgent* agent = navMeshAgent.Get();
  if (agent) {
    if (agent->isStopped()) agent->set_isStopped(false);
    agent->speed = character->Speed();
  }
  MoveBehaviour::Move();
}

void AIMover::StopMoving(Character* died) {
  engine::NavMeshAgent* agent = navMeshAgent.Get();
  // OnDie reports the death of any character, so each mover must pick out its own owner here.
  if (died == character && agent && agent->isOnNavMesh()) agent->set_isStopped(true);
}

void AIMover::StopMoving(LevelResult) {
  engine::NavMeshAgent* agent = navMeshAgent.Get();
  if (!agent) {
    // With the agent gone there is nothing left to stop, so the mover gives up listening.
    levelEndSub_.Reset();
    return;
  }
  if (agent->isOnNavMesh()) agent->set_isStopped(true);
}

// ---- patroller ----

void AIPatroller::Move() {
  AIMover::Move();
  float now = engine::Time::time();
  // Read before GetNextPosition changes the timestamp, so the tick that detects an arrival still
  // counts as moving and the rest shows from the next one.
  bool moving = reachDestinationTimeStamp == -1 || now - reachDestinationTimeStamp > nextRestTime;
  SetMovingState(moving);
  GetNextPosition();
}

// Patrolling begins as a rest: the first point is drawn once nextRestTime has passed, which is 0
// for a new mover.
void AIPatroller::OnStart() { reachDestinationTimeStamp = engine::Time::time(); }

engine::Vector3 AIPatroller::GetNextPosition() {
  engine::NavMeshAgent* agent = navMeshAgent.Get();
  engine::Vector3 own = character->transform()->position();
  if (!agent) return own;
  if (agent->RemainingDistanceExceeds(0.5f)) return agent->nextPosition();
  float now = engine::Time::time();
  if (reachDestinationTimeStamp == -1) {
    reachDestinationTimeStamp = now;
    // Aiming at its own position cancels the last half unit of the walk, so the agent stands still
    // during the rest.
    agent->SetDestination(own);
    return own;
  }
  if (now - reachDestinationTimeStamp > nextRestTime) {
    engine::Vector3 point;
    // No mesh near the drawn point: the current destination stays; the next rest retries.
    if (RandomPatrolPoint(point)) agent->SetDestination(point);
    // This is the length of the rest after the coming walk, not of the one just ended. With
    // RestTime 0.2 and an arrival at 10.0 s, the next point is drawn on the first tick past 10.2
    // s.
    nextRestTime = IsRandomRestTime ? engine::Random::Range(0.0f, RestTime) : RestTime;
    reachDestinationTimeStamp = -1;
    return agent->nextPosition();
  }
  return own;
}

bool AIPatroller::RandomPatrolPoint(engine::Vector3& point) const {
  LevelManager* level = LevelManager::Instance;
  float mapSize = level ? level->MapSize() : 0.0f;
  // A map size of 160 gives an upper bound of 80; without a level the size is 0 and the bound is
  // 50.
  float d = engine::Random::Range(10.0f, std::max(mapSize * 0.5f, 50.0f));
  float ux, uy;
  // Redrawing until the point lies in the unit circle keeps directions even, where the square's
  // corners would favour diagonals. The point also scales d: with d = 40 and (0.3, 0.4) the
  // candidate is 20 units away.
  do {
    ux = engine::Random::Range(-1.0f, 1.0f);
    uy = engine::Random::Range(-1.0f, 1.0f);
  } while (ux * ux + uy * uy > 1.0f);
  engine::Vector3 candidate = character->transform()->position() + engine::Vector3(ux * d, 0, uy * d);
  engine::NavMeshHit hit;
  if (!engine::NavMesh::SamplePosition(candidate, hit, d, engine::NavMesh::AllAreas)) return false;
  point = hit.position;
  return true;
}

// ---- chaser ----

void AIChaser::Move() {
  AIMover::Move();
  GetNextPosition();
}

void AIChaser::OnExit() {
  // GetNextPosition turns the agent's own rotation off at close range; without this reset the next
  // mover on the same agent would inherit that.
  if (engine::NavMeshAgent* agent = navMeshAgent.Get()) agent->updateRotation = true;
}

// Needs a live Target, which GetNextPosition checks before calling. With the owner at x = 0, the
// target at x = 10 and a bounds diagonal of 10, r is 5 and the point tried is x = 5. If no mesh
// lies within r of it, the target's own position is used.
engine::Vector3 AIChaser::ChasePoint() const {
  Character* target = Target.Get();
  engine::Vector3 own = character->transform()->position();
  engine::Vector3 at = target->transform()->position();
  engine::Vector3 dir = (own - at).normalized();
  float r = character->fovMeshBounds.size().magnitude() * 0.5f;
  engine::NavMeshHit hit;
  if (engine::NavMesh::SamplePosition(at + dir * r, hit, r, engine::NavMesh::AllAreas)) return hit.position;
  return at;
}

engine::Vector3 AIChaser::GetNextPosition() {
  Character* target = Target.Get();
  engine::Vector3 own = character->transform()->position();
  engine::NavMeshAgent* agent = navMeshAgent.Get();
  if (!target || !target->gameObject()->activeInHierarchy() || !agent) return own;
  character->Animator().SetBool(CharacterAction::Run, true);
  agent->SetDestination(ChasePoint());
  engine::Vector3 offset = target->transform()->position() - own;
  if (offset.sqrMagnitude() < 25.0f) {
    // Close in: turn smoothly toward the target (time constant 1/4 s) while the agent moves.
    agent->updateRotation = false;
    engine::Transform* t = character->transform();
    // The exponential makes the turn independent of frame rate: two ticks of 0.01 s leave the same
    // remaining angle as one of 0.02 s, which closes about 7.7% of it.
    float k = 1.0f - std::exp(-4.0f * engine::Time::deltaTime());
    t->set_rotation(engine::Quaternion::Slerp(t->rotation(), engine::Quaternion::LookRotation(offset), k));
  } else {
    agent->updateRotation = true;
  }
  return agent->nextPosition();
}

// ---- target mover ----

void AIMoveToTarget::Move() {
  AIMover::Move();
  GetNextPosition();
}

engine::Vector3 AIMoveToTarget::GetNextPosition() {
  engine::Transform* target = Target.Get();
  engine::NavMeshAgent* agent = navMeshAgent.Get();
  if (!target || !target->gameObject()->activeInHierarchy() || !agent) return character->transform()->position();
  character->Animator().SetBool(CharacterAction::Run, true);
  // Set again on each tick, so the walk follows a target that moves.
  agent->SetDestination(target->position());
  return agent->nextPosition();
}

}  // namespace game
