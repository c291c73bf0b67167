/*
 * Builds the game's state machine, with one state and one built-in action per GameState value, and
 * switches between them. The constructor wires it up once, and ChangeState then maps the enum
 * value to its state and hands over to the base FSM. Actions call back into ChangeState to move
 * the game on.
 */
#include "game/game/game_fsm.h"

#include "engine/diag/event_log.h"
#include "game/game/game_actions.h"

namespace game {

GameFSM::GameFSM(GameManager* gm) : FSM("Game FSM") {
  auto id = [](GameState s) { return static_cast<int>(s); };
  lobbyGameState = AddState(id(GameState::LOBBY));
  chooseRoleState = AddState(id(GameState::CHOOSE_ROLE));
  showRoleState = AddState(id(GameState::SHOW_ROLE));
  prepareStartGameState = AddState(id(GameState::PRE_START_GAME));
  inGameState = AddState(id(GameState::IN_GAME));
  endGameState = AddState(id(GameState::END_GAME));
  reviveGameState = AddState(id(GameState::REVIVE));

  // Each action takes its owning state, so the states above must exist first.
  lobbyGameAction = new LobbyAction(gm, lobbyGameState);
  chooseRoleAction = new ChooseRoleAction(gm, chooseRoleState);
  preStartGameAction = new PreStartAction(gm, prepareStartGameState);
  inGameAction = new IngameAction(gm, inGameState);
  endGameAction = new EndgameAction(gm, endGameState);
  showRoleAction = new ShowRoleAction(gm, showRoleState);
  reviveGameAction = new ReviveAction(gm, reviveGameState);

  lobbyGameState->AddAction(lobbyGameAction);
  chooseRoleState->AddAction(chooseRoleAction);
  prepareStartGameState->AddAction(preStartGameAction);
  inGameState->AddAction(inGameAction);
  endGameState->AddAction(endGameAction);
  showRoleState->AddAction(showRoleAction);
  reviveGameState->AddAction(reviveGameAction);
}

// The actions are created with new in the constructor and freed here; the states come from
// AddState and are not deleted here.
GameFSM::~GameFSM() {
  delete lobbyGameAction;
  delete chooseRoleAction;
  delete preStartGameAction;
  delete inGameAction;
  delete endGameAction;
  delete showRoleAction;
  delete reviveGameAction;
}

FSMState* GameFSM::StateFor(GameState s) const {
  switch (s) {
    case GameState::LOBBY: return lobbyGameState;
    case GameState::PRE_START_GAME: return prepareStartGameState;
    case GameState::REVIVE: return reviveGameState;
    case GameState::IN_GAME: return inGameState;
    case GameState::END_GAME: return endGameState;
    case GameState::SHOW_ROLE: return showRoleState;
    case GameState::CHOOSE_ROLE: return chooseRoleState;
  }
  return nullptr;
}

void GameFSM::ChangeState(GameState state) {
  // Recorded before the switch because an action may change state again while being entered.
  // Tutorial pre-start moves on to IN_GAME this way, and recording afterwards would overwrite that
  // with PRE_START_GAME.
  currentGameState = state;
  FSMState* target = StateFor(state);
  if (!target) return;
  hasEntered = true;
  engine::EventLog::Emit("state", {{"state", std::string(GameStateName(state))}});
  ChangeToState(target);
}

}  // namespace game
