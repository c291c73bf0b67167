#pragma once
// Swipe detection over the whole screen: a press and its release farther apart than a
// threshold, within a time limit, fire one event per axis it crossed.
#include "engine/core/event.h"
#include "engine/math/math.h"

namespace game {

class SwipeManager {
 public:
  float swipeThreshold = 50;  ///< pixels along an axis [Limit: >= 0]
  float timeThreshold = 10;   ///< seconds from press to release [Limit: >= 0]

  engine::Event<> OnSwipeLeft, OnSwipeRight, OnSwipeUp, OnSwipeDown;

  engine::Vector2 fingerDown, fingerUp;  ///< pixels, origin bottom-left
  float fingerDownTime = 0, fingerUpTime = 0;  ///< unscaled seconds

  /// Reads this frame's primary press and release from Input.
  void Update();
  /// A press at `p` (pixels, origin bottom-left) at `now` (unscaled seconds).
  void Press(engine::Vector2 p, float now);
  /// Its release: checks the swipe.
  void Release(engine::Vector2 p, float now);

 private:
  void CheckSwipe();
};

}  // namespace game
