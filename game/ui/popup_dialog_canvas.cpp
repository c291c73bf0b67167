/*
 * Shows a one-line message: Show sets the text before opening the box, and the close button hides
 * it.
 */
#include "game/ui/popup_dialog_canvas.h"

namespace game {

PopupDialogCanvas* PopupDialogCanvas::Instance = nullptr;

void PopupDialogCanvas::OnCreate() {
  text = &Text("text");
  btnClose = &Button("btnClose");
  OnClick(*btnClose, [this] { Hide(); });
}

void PopupDialogCanvas::Show(const std::string& txt) {
  text->text = txt;
  UICanvas::Show(true, true);
}

}  // namespace game
