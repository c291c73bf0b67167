#pragma once
#include "game/ui/ui_canvas.h"

namespace game {

/// A popup over the other screens; tapping its full-screen background closes it.
class UICanvasPopup : public UICanvas {
 public:
  UICanvasPopup() {
    isDisableWhenClosed = true;
    isAutoSetSortingLayer = true;
  }
  void OnCreate() override;
  void OnClickBG() { Show(false, true); }
};

}  // namespace game
