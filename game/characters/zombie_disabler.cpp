/*
 * Runs a trigger zone that acts on characters, and a blocker collider that changes layer with the
 * game state. Awake hangs one handler on the pre-start state and one on the revive state; entering
 * either state moves the blocker to layer 0, and leaving it restores the layer. The zone works
 * without a blocker too.
 */
#include "game/characters/zombie_disabler.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "game/characters/character.h"
#include "game/foundation/fsm_state.h"
#include "game/game/game_fsm.h"
#include "game/game/game_manager.h"

namespace game {

void ZombieDisabler::ObstacleHandler::OnEnter() {
  if (blocker) blocker->gameObject()->layer = 0;
}

void ZombieDisabler::ObstacleHandler::OnExit() {
  if (!blocker) return;
  // The mask names one layer; a zero mask has no logarithm, so it means the default layer.
  int layer = blockerMask > 0 ? static_cast<int>(std::log2(static_cast<double>(blockerMask))) : 0;
  blocker->gameObject()->layer = layer;
}

void ZombieDisabler::Awake() {
  if (!blocker) return;
  GameManager* gm = GameManager::Instance;
  GameFSM* fsm = gm ? gm->GameStateController() : nullptr;
  if (!fsm) return;
  if (FSMState* s = fsm->prepareStartGameState) {
    preStartAction = std::make_unique<ObstacleHandler>(s, blocker, blockerMask);
    // The state receives a plain pointer while this component owns the handler, so OnDestroy must
    // remove it before releasing it.
    s->AddAction(preStartAction.get());
  }
  if (FSMState* s = fsm->reviveGameState) {
    reviveAction = std::make_unique<ObstacleHandler>(s, blocker, blockerMask);
    s->AddAction(reviveAction.get());
  }
}

void ZombieDisabler::OnDestroy() {
  // The handler's own destructor leaves every state that still lists it, gone or not.
  if (preStartAction && preStartAction->GetOwner()) preStartAction->GetOwner()->RemoveAction(preStartAction.get());
  if (reviveAction && reviveAction->GetOwner()) reviveAction->GetOwner()->RemoveAction(reviveAction.get());
  preStartAction.reset();
  reviveAction.reset();
}

void ZombieDisabler::OnTriggerEnter(engine::Collider* other) {
  if (!other) return;
  // The collider may sit on a child object, so the tag and the Character are looked for on the
  // root.
  engine::Transform* root = other->transform()->root();
  if (!root || !root->gameObject()->CompareTag("Player")) return;
  Character* c = root->gameObject()->GetComponent<Character>();
  if (!c) return;
  if (c->IsPlayer()) c->Die(nullptr);
  c->SetCanTurnToZombie(false);
}

}  // namespace game
