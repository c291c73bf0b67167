/*
 * Declares a game action that supplies its own OnEnter step.
 */
#pragma once
#include "game/game/game_action.h"

namespace game {

class ChooseRoleAction : public GameAction {
 public:
  using GameAction::GameAction;
  void OnEnter() override;
};

}  // namespace game
