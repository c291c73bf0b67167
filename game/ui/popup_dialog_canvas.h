#pragma once
// The one-line message box: "No Video!", "No Internet!", "钥匙不足".
#include <string>

#include "game/ui/ui_canvas.h"

namespace game {

class PopupDialogCanvas : public UICanvas {
 public:
  static PopupDialogCanvas* Instance;
  PopupDialogCanvas() { Instance = this; }
  ~PopupDialogCanvas() override {
    if (Instance == this) Instance = nullptr;
  }
  void OnCreate() override;
  void Show(const std::string& txt);
  using UICanvas::Show;
  void Hide() { UICanvas::Show(false, true); }

  engine::Widget* text = nullptr;
  engine::Widget* btnClose = nullptr;
};

}  // namespace game
