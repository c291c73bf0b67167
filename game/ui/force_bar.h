#pragma once
// The multiplier bar of the win screen: a handle sliding back and forth over five zones.
#include "engine/ui/widget.h"

namespace game {

class ForceBar {
 public:
  void Bind(engine::Widget& handleWidget) { handle = &handleWidget; }
  void Step(float dt);
  void StopRunning() { running = false; }
  void Restart();
  int GetValue() const;
  /// The multiplier of a handle at `position` on a bar from `min` to `max`: five equal zones;
  /// the right end belongs to the last zone, and anything outside is clamped in.
  static int ValueAt(float position, float min, float max, const int (&values)[5]);

  engine::Widget* handle = nullptr;
  float MinPosition = 0;
  float MaxPosition = 500;
  float speed = 600;  ///< canvas units a second
  int values[5] = {2, 4, 6, 4, 2};
  bool running = true;

 private:
  float dir_ = 1;
};

}  // namespace game
