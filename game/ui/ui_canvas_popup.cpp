/*
 * Wires a popup's background button, if the layout has one, to close the popup.
 */
#include "game/ui/ui_canvas_popup.h"

namespace game {

void UICanvasPopup::OnCreate() {
  // Find comes first because Button goes through Require, which treats a missing widget as a
  // content error.
  if (canvas_->Find("btnBG")) OnClick(Button("btnBG"), [this] { OnClickBG(); });
}

}  // namespace game
