#include "game/ui/swipe_manager.h"

#include <cmath>

#include "engine/core/runtime.h"
#include "engine/input/input.h"

namespace game {

void SwipeManager::Update() {
  // The mouse arrives as touch 0, so the touches alone cover both.
  float now = engine::Time::unscaledTime();
  for (int i = 0; i < engine::Input::touchCount(); ++i) {
    engine::Touch t = engine::Input::GetTouch(i);
    if (t.phase == engine::TouchPhase::Began) Press(t.position, now);
    else if (t.phase == engine::TouchPhase::Ended) Release(t.position, now);
  }
}

void SwipeManager::Press(engine::Vector2 p, float now) {
  fingerDown = fingerUp = p;
  fingerDownTime = now;
}

void SwipeManager::Release(engine::Vector2 p, float now) {
  fingerDown = p;
  fingerUpTime = now;
  CheckSwipe();
}

void SwipeManager::CheckSwipe() {
  if (fingerUpTime - fingerDownTime > timeThreshold) return;
  // fingerUp still holds the press and fingerDown the release.
  float dx = fingerDown.x - fingerUp.x, dy = fingerDown.y - fingerUp.y;
  if (std::fabs(dx) > swipeThreshold) (dx > 0 ? OnSwipeRight : OnSwipeLeft).Invoke();
  if (std::fabs(dy) > swipeThreshold) (dy > 0 ? OnSwipeUp : OnSwipeDown).Invoke();
  fingerUp = fingerDown;
}

}  // namespace game
