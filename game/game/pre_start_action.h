#pragma once
#include <vector>
#include "game/game/game_action.h"

namespace game {

class Character;

class PreStartAction : public GameAction {
 public:
  using GameAction::GameAction;
  static constexpr float timeCountDown = 3.0f;  ///< seconds of the countdown
  float timeCountDownLeft = 0;
  void OnEnter() override;
  void OnUpdate() override;
  virtual void TransformCharactersToZombie(const std::vector<Character*>& characters);
};

}  // namespace game
