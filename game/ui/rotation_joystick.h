#pragma once
// The look area: the right half of the play screen. A pointer that goes down on it turns the
// camera while it drags; the speed it reports is what the player's mover turns by.
#include <vector>

#include "engine/core/event.h"
#include "engine/math/math.h"
#include "engine/ui/widget.h"

namespace game {

class RotationJoystick {
 public:
  RotationJoystick();
  ~RotationJoystick();
  RotationJoystick(const RotationJoystick&) = delete;
  RotationJoystick& operator=(const RotationJoystick&) = delete;

  /// The current look speed: x in screen widths, y in screen heights per second, y up.
  static engine::Vector2 delta;
  static bool isPointerDown;
  static RotationJoystick* Instance;
  /// Slower drags than this (screen sizes per second) read as still.
  static constexpr float MIN_SPEED = 0.01f;

  int pointerId = 0;  ///< the pointer that went down on the area
  int fingerId = 0;   ///< our pointer ids are the touches' finger ids

  /// Listens to the area's pointers.
  void Bind(engine::Widget& area);
  /// The area was shown or hidden: either way no pointer is held on it any more.
  void SetShown(bool shown);
  /// A scripted drag across the area by `pixels` (y up) within one frame, as a finger that
  /// touches, moves and lifts: the next tick reports its speed and the one after stops.
  void ScriptedDrag(engine::Vector2 pixels);
  bool shown() const { return shown_; }
  /// Turns this frame's drag into the look speed.
  void Tick(float dt, int screenWidth, int screenHeight);

 private:
  engine::Vector2 moved_;  ///< pixels dragged since the last tick, y up
  bool scripted_ = false;      ///< a scripted drag waits for the next tick
  bool scriptedLast_ = false;  ///< the last tick reported one
  bool shown_ = false;
  std::vector<engine::Subscription> subs_;
};

}  // namespace game
