#pragma once
#include <vector>

#include "engine/core/object.h"
#include "engine/routine/routine.h"
#include "game/game/game_action.h"

namespace game {

class Character;

class EndgameAction : public GameAction {
 public:
  using GameAction::GameAction;
  std::vector<engine::Ref<Character>> zombiesKilled;  ///< monsters blown up at the end of the level
  engine::RoutineHandle explodingZombieRoutine;
  void OnEnter() override;
  void OnUpdate() override;
  void OnExit() override;
  void ProcessWinLose(int coins);
  static constexpr float EXPLOSION_IMPULSE = 30.0f;  ///< upward push of a blown-up monster's first body

 private:
  engine::Routine ExplodeZombieHeads();
  /// Ragdoll on, the first body pushed up, blood splashed on it.
  void BlowUp(Character* c);
};

}  // namespace game
