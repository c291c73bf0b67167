#pragma once
// The notice before a mid-level interstitial: a ring that empties over five seconds and the
// count "0:05" down to "0:00"; then, if play goes on, the interstitial. Closing the notice
// at any time cancels it.
#include <string>

#include "game/ui/ui_canvas.h"

namespace game {

class UIInterShowPopup : public UICanvas {
 public:
  UIInterShowPopup() {
    isDisableWhenClosed = true;
    isAutoSetSortingLayer = true;
  }
  void OnCreate() override;
  void Show(bool isShown, bool isHideMain) override;
  /// Game time: the count waits while the game is paused.
  void OnUpdate(float dt) override;
  void UpdateCountDownUI(int time);
  /// "{minutes}:{seconds, two digits}".
  static std::string Format(int seconds);

  engine::Widget* bound = nullptr;  ///< the ring, filled 1 -> 0
  engine::Widget* timeTxt = nullptr;
  int remaining = 0;
  bool counting = false;
  bool interRequested = false;  ///< the last count-down asked for the interstitial

 private:
  float fillTime_ = 0, tick_ = 0;
};

}  // namespace game
