#pragma once
#include "game/game/game_action.h"

namespace game {

class IngameAction : public GameAction {
 public:
  using GameAction::GameAction;
  void OnEnter() override;
  void OnUpdate() override;
  void OnFixedUpdate() override {}
  void OnExit() override;
};

}  // namespace game
