/*
 * Runs the overlay's countdown: Show arms it, OnUpdate counts it down, and Hide disarms it.
 */
#include "game/ui/waiting_canvas.h"

namespace game {

WaitingCanvas* WaitingCanvas::Instance = nullptr;

void WaitingCanvas::Show(const std::string& txt, std::function<void()> timeoutAction, float timeout) {
  text->text = txt;
  timeoutAction_ = std::move(timeoutAction);
  left_ = timeout;
  UICanvas::Show(true, true);
}

void WaitingCanvas::Hide() {
  left_ = -1;
  timeoutAction_ = nullptr;
  UICanvas::Show(false, true);
}

void WaitingCanvas::OnUpdate(float dt) {
  if (left_ < 0 || (left_ -= dt) > 0) return;
  // Moved out first because Hide clears timeoutAction_; run last, it may call Show again.
  auto action = std::move(timeoutAction_);
  Hide();
  if (action) action();
}

}  // namespace game
