#pragma once
#include "game/game/game_action.h"

namespace game {

class ShowRoleAction : public GameAction {
 public:
  using GameAction::GameAction;
  static constexpr float timeShowRole = 2.0f;  ///< seconds the role card shows
  float time = 0;                              ///< seconds since entering
  void OnEnter() override;
  void OnUpdate() override;
  void OnExit() override;
};

}  // namespace game
