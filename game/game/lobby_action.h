/*
 * Declares a game action that overrides entry and exit, keeping GameAction's constructors.
 */
#pragma once
#include "game/game/game_action.h"

namespace game {

class LobbyAction : public GameAction {
 public:
  using GameAction::GameAction;
  void OnEnter() override;
  void OnExit() override;
};

}  // namespace game
