#pragma once
// The hand that traces the joystick gesture until the player first moves: it runs along its
// waypoints for ever, two seconds a run, and leaves for the level once the stick is touched.
#include <vector>

#include "engine/math/math.h"
#include "engine/ui/widget.h"

namespace game {

class TutHand {
 public:
  /// Shown again (a new level): the run starts from its first point.
  void Enable();
  void Disable();
  /// One frame; `stick` is the movement joystick's value this frame.
  void Update(float dt, engine::Vector2 stick);
  bool IsActive() const { return transHands && transHands->activeSelf(); }

  std::vector<engine::Vector2> listTransPoint;  ///< canvas units, in order
  engine::Widget* transHands = nullptr;
  float duration = 2;  ///< seconds a run [Limit: > 0]

 private:
  void Place();
  float time_ = 0;
};

}  // namespace game
