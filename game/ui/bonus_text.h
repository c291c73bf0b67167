#pragma once
// A bonus button's label: shown only while the game is in play, so the buttons read as icons
// during the count-down and as they slide.
#include "engine/ui/widget.h"
#include "game/game/game_fsm.h"
#include "game/game/game_manager.h"

namespace game {

class BonusText {
 public:
  explicit BonusText(engine::Widget* text = nullptr) : textUGUI(text) {}
  void OnUpdate() {
    if (!textUGUI) return;
    GameManager* gm = GameManager::Instance;
    GameFSM* fsm = gm ? gm->GameStateController() : nullptr;
    textUGUI->SetActive(fsm && fsm->CurrentGameState() == GameState::IN_GAME);
  }
  engine::Widget* textUGUI;
};

}  // namespace game
