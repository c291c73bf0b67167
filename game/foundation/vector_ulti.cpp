/*
 * Converts between angles and ground-plane directions, and replaces chosen vector components. The
 * two conversions undo each other up to vector length, whole turns and float rounding.
 */
#include "game/foundation/vector_ulti.h"

#include <cmath>

namespace game {

engine::Vector3 VectorUlti::GetVectorFromAngle(float angle) {
  const float a = angle * (engine::Mathf::PI / 180.0f);
  return {std::cos(a), 0.0f, std::sin(a)};
}

float VectorUlti::GetAngleFromVector(engine::Vector3 dir) {
  const engine::Vector3 n = dir.normalized();
  float angle = std::atan2(n.z, n.x) * (180.0f / engine::Mathf::PI);
  // atan2 gives -180 to 180: direction (0, 0, -1) yields -90, which becomes 270.
  if (angle < 0.0f) angle += 360.0f;
  // A tiny negative angle plus 360 rounds to 360 in float; keep the promised [0, 360).
  if (angle >= 360.0f) angle -= 360.0f;
  return angle;
}

engine::Vector3 VectorUlti::Set(engine::Vector3 v, std::optional<float> x, std::optional<float> y,
                                std::optional<float> z) {
  // An explicit 0 still replaces; only nullopt keeps the old component.
  return {x.value_or(v.x), y.value_or(v.y), z.value_or(v.z)};
}

engine::Vector2 VectorUlti::Set(engine::Vector2 v, std::optional<float> x, std::optional<float> y) {
  return {x.value_or(v.x), y.value_or(v.y)};
}

}  // namespace game
