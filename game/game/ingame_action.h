#pragma once
#include "engine/core/object.h"
#include "game/game/game_action.h"

namespace game {

class Character;
class Collectible;

class IngameAction : public GameAction {
 public:
  using GameAction::GameAction;
  void OnEnter() override;
  void OnUpdate() override;
  void OnFixedUpdate() override {}
  void OnExit() override;

 private:
  // The characters and pick-ups walked every frame, in lists kept from frame to frame.
  engine::LiveList<Character> characters_;
  engine::LiveList<Collectible> collectibles_;
};

}  // namespace game
