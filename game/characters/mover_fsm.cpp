/*
 * Picks the movement behaviours that fit a character's role and player flag, wires them with
 * transitions and drives the active one. The machine owns the behaviours and each behaviour owns
 * its outgoing transitions, while transitions point at their two ends with plain pointers. A
 * behaviour reports movement through SetMovingState, and the machine passes the events of its
 * listed behaviours on to its own subscribers.
 */
#include "game/characters/mover_fsm.h"

#include <limits>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/physics/character_controller.h"
#include "game/characters/ai_movers.h"
#include "game/characters/ai_transitions.h"
#include "game/characters/character.h"
#include "game/characters/manual_mover.h"
#include "game/foundation/constants.h"
#include "game/foundation/object_pool.h"
#include "game/game/level_manager.h"

namespace game {

namespace {
// Stands for no puff yet: any game time minus this exceeds the smoke interval, so the next moving
// tick puffs at once.
constexpr float LOWEST = std::numeric_limits<float>::lowest();
}

// ---- behaviours ----

CharacterBehaviour::~CharacterBehaviour() = default;

// The returned pointer stays valid as the list grows, because only the owning pointers move, not
// the transition itself.
Transition* CharacterBehaviour::AddTransition(std::unique_ptr<Transition> t) {
  transitions.push_back(std::move(t));
  return transitions.back().get();
}

// At most one hand-over happens per call: the new behaviour's own transitions wait until the next
// call. With no transitions it returns itself.
CharacterBehaviour* CharacterBehaviour::GetNextBehaviour() {
  for (auto& t : transitions) {
    if (!t->IsConditionFullfilled()) continue;
    OnExit();
    t->End()->OnStart();
    return t->End();
  }
  return this;
}

// The controller pointer is copied once here, so the owner's must be set before its behaviours are
// built.
MoveBehaviour::MoveBehaviour(Character* owner)
    : CharacterBehaviour(owner), characterController(owner->characterController), lastProducedSmokeTime(LOWEST) {}

// An override has to run this before it moves the owner, or the smoke appears at an older
// position.
void MoveBehaviour::Move() { previousPosition = character->transform()->position(); }

void MoveBehaviour::SetMovingState(bool isMoving) {
  if (isMoving) {
    OnMoving.Invoke(character);
    SpawnSmoke(previousPosition);
    // Moving at speed 0 still raises OnMoving but shows no run and no smoke.
    character->Animator().SetBool(CharacterAction::Run, character->Speed() > 0);
  } else {
    OnStandingStill.Invoke(character);
    // Forgetting the last puff lets the first step after a stop smoke without waiting out the
    // interval.
    lastProducedSmokeTime = LOWEST;
    character->Animator().SetBool(CharacterAction::Run, false);
  }
}

void MoveBehaviour::SpawnSmoke(engine::Vector3 position) {
  if (character->Speed() == 0) return;
  float now = engine::Time::time();
  // Compared in double so the lowest float does not overflow the difference.
  if (static_cast<double>(now) - lastProducedSmokeTime <= Constants::TIME_PRODUCE_SMOKE_WHEN_MOVING) return;
  if (character->smokeMovementFX)
    ObjectPool::Spawn(character->smokeMovementFX, position, engine::Quaternion::identity());
  // The interval restarts even when the character has no smoke effect set.
  lastProducedSmokeTime = now;
}

// ---- machine ----

bool MoverFSM::SteeredByHand(const Character* owner) {
  LevelManager* level = LevelManager::Instance;
  // Without a level this is false, so a player zombie walks by itself. With playerRole Monster the
  // same zombie is steered by hand.
  bool levelPlayerMonster = level && level->playerRole == Role::Monster;
  bool zombie = owner->GetRole() == Role::Monster;
  return owner->IsPlayer() && !(zombie && !levelPlayerMonster);
}

std::vector<std::unique_ptr<MoveBehaviour>> MoverFSM::GetMoveBehaviours(Character* owner, size_t& listed) {
  std::vector<std::unique_ptr<MoveBehaviour>> out;
  bool zombie = owner->GetRole() == Role::Monster;
  if (SteeredByHand(owner)) {
    // An agent left from a zombie spell would drag the player to the edge of its own hole.
    if (auto* agent = owner->ExistingNavMeshAgent()) agent->set_enabled(false);
    out.push_back(std::make_unique<ManualMover>(owner));
    listed = 1;
    return out;
  }
  // The hole the player carved round itself goes before its agent looks for the mesh there (a
  // player turned zombie): placed inside its own hole, the agent would find itself off the mesh.
  if (auto* obstacle = owner->GetComponent<engine::NavMeshObstacle>()) obstacle->set_enabled(false);
  engine::NavMeshAgent* agent = owner->NavMeshAgent();
  agent->updateRotation = true;
  auto patroller = std::make_unique<AIPatroller>(owner);
  if (zombie) {
    patroller->RestTime = 1.0f;
    patroller->IsRandomRestTime = true;
    auto chaser = std::make_unique<AIChaser>(owner);
    // Both pointers are taken before the owners are moved into the list; the behaviours stay at
    // their heap addresses, so the transitions remain valid.
    patroller->AddTransition(std::make_unique<ChaseTransition>(patroller.get(), chaser.get()));
    chaser->AddTransition(std::make_unique<ChaseOverTransition>(chaser.get(), patroller.get()));
    out.push_back(std::move(patroller));
    out.push_back(std::move(chaser));
    listed = 2;
  } else {
    patroller->RestTime = 0.1f;
    patroller->IsRandomRestTime = false;
    auto walker = std::make_unique<AIMoveToTarget>(owner);
    patroller->AddTransition(std::make_unique<FindWeaponPickerTransition>(patroller.get(), walker.get()));
    walker->AddTransition(std::make_unique<AIDestinationReachedTransision>(walker.get(), patroller.get()));
    out.push_back(std::move(patroller));
    out.push_back(std::move(walker));
    listed = 1;  // the target mover is reached only through its transition
  }
  return out;
}

MoverFSM::MoverFSM(Character* owner) : character(owner) {
  size_t listed = 0;
  auto behaviours = GetMoveBehaviours(owner, listed);
  Adopt(std::move(behaviours), listed);
}

MoverFSM::MoverFSM(Character* owner, std::vector<std::unique_ptr<MoveBehaviour>> behaviours) : character(owner) {
  // The size is read first because the call below moves the vector away, and argument evaluation
  // order would not guarantee a correct count.
  size_t n = behaviours.size();
  Adopt(std::move(behaviours), n);
}

MoverFSM::~MoverFSM() = default;

// Behaviours past the listed count are kept alive here but neither appear in moveBehaviours nor
// have their events relayed.
void MoverFSM::Adopt(std::vector<std::unique_ptr<MoveBehaviour>> behaviours, size_t listed) {
  owned_ = std::move(behaviours);
  for (size_t i = 0; i < owned_.size() && i < listed; ++i) {
    MoveBehaviour* b = owned_[i].get();
    moveBehaviours.push_back(b);
    // The handlers capture this machine. relays_ is declared after owned_, so the subscriptions
    // are destroyed before the behaviours whose events they belong to.
    relays_.push_back(b->OnStandingStill.Subscribe([this](Character* c) { OnStandingStill.Invoke(c); }));
    relays_.push_back(b->OnMoving.Subscribe([this](Character* c) { OnMoving.Invoke(c); }));
  }
  // The starting behaviour gets no OnStart call, as that comes only with a transition. An empty
  // list leaves null, which Move skips.
  activeMoveBehaviour = moveBehaviours.empty() ? nullptr : moveBehaviours.front();
}

void MoverFSM::Move() {
  if (!activeMoveBehaviour) return;
  CharacterBehaviour* next = activeMoveBehaviour->GetNextBehaviour();
  // Every behaviour this machine builds moves; anything else keeps the current one.
  if (auto* m = dynamic_cast<MoveBehaviour*>(next)) activeMoveBehaviour = m;
  activeMoveBehaviour->Move();
}

}  // namespace game
