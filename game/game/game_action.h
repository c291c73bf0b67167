#pragma once
#include "game/foundation/fsm_action.h"

namespace game {

class GameManager;

/// Base of the built-in action of each game state.
class GameAction : public FSMAction {
 public:
  GameAction(GameManager* gm, FSMState* owner) : FSMAction(owner), gameManager(gm) {}
  GameManager* gameManager;
};

}  // namespace game
