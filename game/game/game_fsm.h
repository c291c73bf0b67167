#pragma once
// The game-state machine: one level from the lobby to the end screen. States are entered
// directly by their GameState value; no event transitions are registered.
#include "game/foundation/fsm.h"
#include "game/game/game_types.h"

namespace game {

class GameManager;
class LobbyAction;
class ChooseRoleAction;
class PreStartAction;
class IngameAction;
class EndgameAction;
class ShowRoleAction;
class ReviveAction;

class GameFSM : public FSM {
 public:
  explicit GameFSM(GameManager* gameManager);
  ~GameFSM();

  /// Sets CurrentGameState, then enters the matching state; a value outside 0–6 only sets it.
  void ChangeState(GameState state);
  GameState CurrentGameState() const { return currentGameState; }
  /// False until the first level announced itself.
  bool HasEnteredAnyState() const { return hasEntered; }
  void SetCurrentGameState(GameState s) { currentGameState = s; }

  FSMState* lobbyGameState = nullptr;
  FSMState* chooseRoleState = nullptr;
  FSMState* showRoleState = nullptr;
  FSMState* prepareStartGameState = nullptr;
  FSMState* inGameState = nullptr;
  FSMState* endGameState = nullptr;
  FSMState* reviveGameState = nullptr;

  LobbyAction* lobbyGameAction = nullptr;
  ChooseRoleAction* chooseRoleAction = nullptr;
  PreStartAction* preStartGameAction = nullptr;
  IngameAction* inGameAction = nullptr;
  EndgameAction* endGameAction = nullptr;
  ShowRoleAction* showRoleAction = nullptr;
  ReviveAction* reviveGameAction = nullptr;

  /// The state object for a game state, or nullptr.
  FSMState* StateFor(GameState s) const;

 private:
  GameState currentGameState = GameState::LOBBY;
  bool hasEntered = false;
};

}  // namespace game
