#pragma once
// The how-to-kill hint: during play a hand grows in, swipes across the screen and fades, with
// its text, again every run plus two seconds until the player lets go of the screen.
#include "engine/ui/widget.h"

namespace game {

class Tutorial_HowToKill {
 public:
  static constexpr float DELAY_FIRST_TIME = 0.2f;
  static constexpr float DELAY_EACH_TIME = 2.0f;
  /// One run of the hand: grow and fade in 0.7, wait 0.3, swipe 1, grow and fade out 0.7.
  static constexpr float ANIMATION_LENGTH = 2.7f;

  // The state action's three steps: play begins, a frame of play, play ends.
  void OnEnter();
  void OnUpdate(float dt, bool primaryReleased);
  void OnExit();
  void Reset();
  bool IsRunning() const { return running_; }
  int Runs() const { return runs_; }

  engine::Widget* handRectTransform = nullptr;
  engine::Widget* text = nullptr;

 private:
  void Pose(float t);
  bool running_ = false;
  float time_ = 0;  ///< within the current repetition, animation then the pause
  int runs_ = 0;
};

}  // namespace game
