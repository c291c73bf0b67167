#pragma once
#include <vector>

#include "engine/core/object.h"
#include "game/game/game_action.h"

namespace game {

class Character;
class Collectible;

class PreStartAction : public GameAction {
 public:
  using GameAction::GameAction;
  static constexpr float timeCountDown = 3.0f;  ///< seconds of the countdown
  float timeCountDownLeft = 0;
  void OnEnter() override;
  void OnUpdate() override;
  virtual void TransformCharactersToZombie(const std::vector<Character*>& characters);

 private:
  // The characters and pick-ups walked every frame, in lists kept from frame to frame.
  engine::LiveList<Character> characters_;
  engine::LiveList<Collectible> collectibles_;
};

}  // namespace game
