#pragma once
// The blocking wait overlay while a video or a prompt comes up; it never waits for ever.
#include <functional>
#include <string>

#include "game/ui/ui_canvas.h"

namespace game {

class WaitingCanvas : public UICanvas {
 public:
  static WaitingCanvas* Instance;
  WaitingCanvas() { Instance = this; }
  ~WaitingCanvas() override {
    if (Instance == this) Instance = nullptr;
  }
  void OnCreate() override { text = &Text("text"); }
  void OnUpdate(float dt) override;
  /// Shows `txt`; after `timeout` seconds of real time hides itself, then runs `timeoutAction`.
  /// A second call restarts the time-out.
  void Show(const std::string& txt, std::function<void()> timeoutAction, float timeout);
  using UICanvas::Show;
  void Hide();
  /// Shows the overlay when the screens have one (every caller waits up to 15 s).
  static void ShowWaiting() {
    if (Instance) Instance->Show("", nullptr, 15);
  }
  static void HideWaiting() {
    if (Instance) Instance->Hide();
  }

  engine::Widget* text = nullptr;

 private:
  float left_ = -1;
  std::function<void()> timeoutAction_;
};

}  // namespace game
