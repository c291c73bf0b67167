#pragma once
// The first levels' hints: the hand over the joystick until the player moves, the hint panel
// from the start of play until the first touch, and the how-to-kill swipe during play.
#include "game/game/game_types.h"
#include "game/ui/tut_hand.h"
#include "game/ui/tutorial_how_to_kill.h"
#include "game/ui/ui_canvas.h"

namespace game {

class UITutorials : public UICanvas {
 public:
  void OnCreate() override;
  void OnUpdate(float unscaledDt) override;
  /// The joystick hand for this level (the camera's start-of-play move calls this).
  void ActiveTutHand(bool shown);

  /// Levels (by displayed number) that show the joystick hand: the first ones.
  int handLevels = 2;

  engine::Widget* hintPanel = nullptr;
  TutHand tutHand;
  Tutorial_HowToKill howToKill;
  bool panelDone = false;  ///< the panel was touched away for this level

 private:
  bool HintLevel() const;
  bool inGame_ = false;
};

}  // namespace game
