/*
 * Shifts the camera in its parent's space by the pointer's movement since the last event, inside a
 * centred rectangle.
 */
#include "game/house/scroll_camera.h"

#include <algorithm>

#include "engine/core/transform.h"

namespace game {

void ScrollCamera::OnDrag(engine::Vector2 pixel) {
  engine::Transform* t = cam ? cam : transform();
  // Screen y grows downwards; the view's y grows upwards.
  engine::Vector2 moved{pixel.x - prevPos.x, prevPos.y - pixel.y};
  engine::Vector3 p = t->localPosition();
  // Dragging 10 pixels right at 0.4 moves the camera 4 metres left.
  p.x -= moved.x * velocity;
  p.y -= moved.y * velocity;
  // The bound is a full width, so 10 allows -5..5.
  float hx = std::abs(CameraBound.x) * 0.5f, hy = std::abs(CameraBound.y) * 0.5f;
  p.x = std::clamp(p.x, -hx, hx);
  p.y = std::clamp(p.y, -hy, hy);
  p.z = 0;
  t->set_localPosition(p);
  prevPos = pixel;
}

}  // namespace game
