#pragma once
// The built-in action of each game state.
#include <vector>

#include "engine/routine/routine.h"
#include "game/foundation/fsm_action.h"

namespace game {

class GameManager;
class Character;

class GameAction : public FSMAction {
 public:
  GameAction(GameManager* gm, FSMState* owner) : FSMAction(owner), gameManager(gm) {}
  GameManager* gameManager;
};

class LobbyAction : public GameAction {
 public:
  using GameAction::GameAction;
  void OnEnter() override;
  void OnExit() override;
};

class ChooseRoleAction : public GameAction {
 public:
  using GameAction::GameAction;
  void OnEnter() override;
};

class ShowRoleAction : public GameAction {
 public:
  using GameAction::GameAction;
  static constexpr float timeShowRole = 2.0f;  ///< seconds the role card shows
  float time = 0;                              ///< seconds since entering
  void OnEnter() override;
  void OnUpdate() override;
  void OnExit() override;
};

class PreStartAction : public GameAction {
 public:
  using GameAction::GameAction;
  static constexpr float timeCountDown = 3.0f;  ///< seconds of the countdown
  float timeCountDownLeft = 0;
  void OnEnter() override;
  void OnUpdate() override;
  virtual void TransformCharactersToZombie(const std::vector<Character*>& characters);
};

class IngameAction : public GameAction {
 public:
  using GameAction::GameAction;
  void OnEnter() override;
  void OnUpdate() override;
  void OnFixedUpdate() override {}
  void OnExit() override;
};

class EndgameAction : public GameAction {
 public:
  using GameAction::GameAction;
  std::vector<Character*> zombiesKilled;  ///< monsters blown up at the end of the level
  engine::RoutineHandle explodingZombieRoutine;
  void OnEnter() override;
  void OnUpdate() override;
  void OnExit() override;
  void ProcessWinLose(int coins);

 private:
  engine::Routine ExplodeZombieHeads();
};

class ReviveAction : public PreStartAction {
 public:
  using PreStartAction::PreStartAction;
  void OnEnter() override;
};

}  // namespace game
