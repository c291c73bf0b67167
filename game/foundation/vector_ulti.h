#pragma once
// Vector helpers on the ground plane (x, z) with y up; angles in degrees measured from +x
// towards +z.
#include <optional>

#include "engine/math/math.h"

namespace game {

class VectorUlti {
 public:
  /// (cos a, 0, sin a) for `angle` degrees, in single precision.
  static engine::Vector3 GetVectorFromAngle(float angle);
  /// Angle of `dir` on the ground plane, degrees in [0, 360); the zero vector gives 0.
  static float GetAngleFromVector(engine::Vector3 dir);

  /// `vector3` with the given components replaced.
  static engine::Vector3 Set(engine::Vector3 vector3, std::optional<float> x = std::nullopt,
                             std::optional<float> y = std::nullopt, std::optional<float> z = std::nullopt);
  /// `vector2` with the given components replaced.
  static engine::Vector2 Set(engine::Vector2 vector2, std::optional<float> x = std::nullopt,
                             std::optional<float> y = std::nullopt);

  static engine::Vector3 Move(engine::Vector3 vector3, engine::Vector3 direction) { return vector3 + direction; }
  /// (x, z).
  static engine::Vector2 ToVectorXZ(engine::Vector3 v) { return {v.x, v.z}; }
  /// (x, 0, y).
  static engine::Vector3 ToVectorXZ(engine::Vector2 v) { return {v.x, 0.0f, v.y}; }
};

}  // namespace game
