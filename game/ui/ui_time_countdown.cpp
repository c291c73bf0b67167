/*
 * Counts down in whole steps from accumulated frame time and hides itself at zero.
 */
#include "game/ui/ui_time_countdown.h"

#include <algorithm>

namespace game {

void UiTimeCountdown::OnCreate() {
  txtTime = &Text("txtTime");
  txtTitle = &Text("txtTitle");
}

void UiTimeCountdown::Setup() {
  time_ = 0;
  indexTime = timeCountdown;
  txtTime->text = std::to_string(indexTime);
  txtTitle->text = "开始";
  Show(true, true);
}

void UiTimeCountdown::OnUpdate(float dt) {
  if (!isShow) return;
  time_ += dt;
  if (time_ <= 1) return;
  // The overshoot is dropped, and a frame of 3 s still takes one step, so no number is skipped.
  time_ = 0;
  indexTime = std::max(indexTime - 1, 0);
  txtTime->text = std::to_string(indexTime);
  if (indexTime <= 0) Show(false, true);
}

}  // namespace game
