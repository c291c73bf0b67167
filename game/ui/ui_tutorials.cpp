#include "game/ui/ui_tutorials.h"

#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "game/game/game_fsm.h"
#include "game/game/game_manager.h"

namespace game {

void UITutorials::OnCreate() {
  hintPanel = &W("hintPanel", engine::WidgetKind::Group);
  tutHand.transHands = &Text("tutHand");
  howToKill.handRectTransform = &Text("howToKillHand");
  howToKill.text = &W("howToKillText", engine::WidgetKind::Group);
  // The gesture over the stick's corner: out to the right, up, and back.
  engine::Vector2 stick = tutHand.transHands->rect.anchoredPosition;
  tutHand.listTransPoint = {stick, stick + engine::Vector2{90, 0}, stick + engine::Vector2{90, 90},
                            stick + engine::Vector2{0, 90}, stick};
  tutHand.Disable();
  howToKill.OnExit();
  for (size_t i = 0; i < hintPanel->children().size(); ++i) hintPanel->children()[i]->SetActive(false);
}

bool UITutorials::HintLevel() const {
  GameManager* gm = GameManager::Instance;
  return gm && gm->GetDataLevel().levelType == LevelType::Tutorial;
}

void UITutorials::ActiveTutHand(bool shown) {
  GameManager* gm = GameManager::Instance;
  bool firstLevels = gm && gm->GetDataLevel().displayLevel <= handLevels;
  if (shown && firstLevels) {
    if (!isShow) Show(true, true);
    tutHand.Enable();
  } else {
    tutHand.Disable();
  }
}

void UITutorials::OnUpdate(float unscaledDt) {
  GameManager* gm = GameManager::Instance;
  if (!gm || !gm->GameStateController()) return;
  GameState state = gm->GameStateController()->CurrentGameState();
  // Every level passes the lobby: its hints come back there.
  if (state == GameState::LOBBY) panelDone = false;
  bool hints = HintLevel();
  if (!isShow && hints && state != GameState::LOBBY) Show(true, true);
  // The panel: shown once play is under way, gone for the level at the first touch after that.
  bool playing = state != GameState::LOBBY && state != GameState::SHOW_ROLE && state != GameState::CHOOSE_ROLE;
  bool panelShown = hints && playing && !panelDone;
  if (panelShown && (engine::Input::GetMouseButtonDown(0) || engine::Input::anyKeyDown() ||
                     (engine::Input::touchCount() > 0 && engine::Input::GetTouch(0).phase == engine::TouchPhase::Began)))
    panelDone = true, panelShown = false;
  for (size_t i = 0; i < hintPanel->children().size() && i < 2; ++i) hintPanel->children()[i]->SetActive(panelShown);

  tutHand.Update(unscaledDt, engine::Input::GetJoystick("Movement").value);

  // The how-to-kill swipe runs while the game is in play, on the hint levels.
  bool inGame = hints && state == GameState::IN_GAME;
  if (inGame && !inGame_) howToKill.OnEnter();
  if (!inGame && inGame_) howToKill.OnExit();
  inGame_ = inGame;
  if (inGame) howToKill.OnUpdate(engine::Time::deltaTime(), engine::Input::primaryPointerReleased());
  if (isShow && !hints && !tutHand.IsActive()) Show(false, true);
}

}  // namespace game
