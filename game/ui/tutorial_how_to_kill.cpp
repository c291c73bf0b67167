/*
 * Plays a repeated hint in which a hand fades in, presses, slides across and fades out. OnEnter
 * starts it, OnUpdate keeps the time and hands it to Pose, and OnExit hides it.
 */
#include "game/ui/tutorial_how_to_kill.h"

#include <algorithm>

#include "engine/tween/ease.h"

namespace game {

void Tutorial_HowToKill::Reset() {
  if (!handRectTransform) return;
  handRectTransform->rect.anchoredPosition.x = -200;
  handRectTransform->rect.scale = {3, 3};
  handRectTransform->color = engine::Color(1, 1, 1, 0);
}

void Tutorial_HowToKill::OnEnter() {
  Reset();
  if (text) text->SetActive(true);
  if (handRectTransform) handRectTransform->SetActive(true);
  running_ = true;
  runs_ = 0;
  // Negative time is the opening delay; the first run begins when it reaches zero.
  time_ = -DELAY_FIRST_TIME;
}

void Tutorial_HowToKill::Pose(float t) {
  using engine::Ease;
  using engine::Evaluate;
  engine::Widget& h = *handRectTransform;
  // These values stand for the pause after the animation: the hand is back at the left and
  // transparent.
  float scale = 3, alpha = 0, x = -200;
  if (t < 0.7f) {
    float k = Evaluate(Ease::InCubic, t / 0.7f);
    // Shrinks from 3 to 1: at t = 0.35 the cubic ease gives 0.125, so the scale is 2.75 while
    // alpha is 0.5.
    scale = 3 + (1 - 3) * k;
    alpha = t / 0.7f;
  } else if (t < 1.0f) {
    scale = 1, alpha = 1;
  } else if (t < 2.0f) {
    scale = 1, alpha = 1;
    x = -200 + 400 * Evaluate(Ease::InOutQuad, t - 1.0f);
  } else if (t < ANIMATION_LENGTH) {
    float k = Evaluate(Ease::OutCubic, (t - 2.0f) / 0.7f);
    scale = 1 + 2 * k;
    alpha = 1 - (t - 2.0f) / 0.7f;
    x = 200;
  }
  h.rect.anchoredPosition.x = x;
  h.rect.scale = {scale, scale};
  h.color.a = alpha;
}

void Tutorial_HowToKill::OnUpdate(float dt, bool primaryReleased) {
  if (!running_ || !handRectTransform) return;
  time_ += dt;
  const float period = ANIMATION_LENGTH + DELAY_EACH_TIME;
  bool repetition = false;
  if (runs_ == 0 && time_ >= 0) repetition = true;
  if (runs_ > 0 && time_ >= period) {
    // Subtracting the period instead of setting zero keeps the overshoot, so the runs do not
    // drift.
    time_ -= period;
    repetition = true;
  }
  // Each repetition starts by looking at the pointer: let go in that frame, the hint ends.
  if (repetition) {
    if (primaryReleased) {
      running_ = false;
      Reset();
      return;
    }
    ++runs_;
  }
  if (runs_ > 0) Pose(time_);
}

void Tutorial_HowToKill::OnExit() {
  running_ = false;
  if (text) text->SetActive(false);
  if (handRectTransform) handRectTransform->SetActive(false);
  Reset();
}

}  // namespace game
