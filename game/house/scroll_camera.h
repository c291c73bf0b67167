#pragma once
// Pans the room camera under a drag: the camera moves against the pointer and stays within
// CameraBound about its parent (the room view).
#include "engine/core/component.h"
#include "engine/math/math.h"

namespace engine {
class Transform;
}

namespace game {

class ScrollCamera : public engine::Behaviour {
 public:
  /// Pointer positions are pixels with the origin at the top-left, as the screens report them.
  void OnPointerDown(engine::Vector2 pixel) { prevPos = pixel; }
  void OnDrag(engine::Vector2 pixel);

  engine::Vector2 prevPos;
  float velocity = 0.4f;                ///< metres per pixel dragged [Limit: >= 0]
  engine::Vector2 CameraBound{10, 10};  ///< width and height of the allowed area, metres
  engine::Transform* cam = nullptr;     ///< its own object's transform when not named

  template <class V>
  void Fields(V& v) {
    v("velocity", velocity);
    v("CameraBound", CameraBound);
    v("cam", cam);
  }
};

}  // namespace game
