/*
 * Eases a widget's fill amount to a requested share: SetValue records start, target and duration,
 * and Step moves the fill until the time is up.
 */
#include "game/ui/ui_image_fill.h"

#include <algorithm>
#include <cmath>

namespace game {

void UIImageFill::SetValue(float percent, float valueChangeTime) {
  if (!std::isfinite(percent)) percent = 0;
  percent = std::clamp(percent, 0.0f, 1.0f);
  // Compares with the last requested value, not the fill on screen, so repeating a target mid-run
  // does not restart the easing.
  if (std::fabs(percent - value) < 0.01f) return;
  value = percent;
  running_ = false;
  if (!image) return;
  if (valueChangeTime <= 0 || !std::isfinite(image->fillAmount)) {
    image->fillAmount = percent;
    return;
  }
  from_ = image->fillAmount;
  to_ = percent;
  duration_ = valueChangeTime;
  elapsed_ = 0;
  running_ = true;
}

void UIImageFill::Step(float dt) {
  if (!running_ || !image) return;
  elapsed_ += dt;
  float t = std::min(1.0f, elapsed_ / duration_);
  // A quarter of the time gives 0.0625 of the way, half gives 0.5 and three quarters 0.9375.
  float e = t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
  image->fillAmount = from_ + (to_ - from_) * e;
  if (t >= 1) running_ = false;
}

}  // namespace game
