#pragma once
// Scene-wide look: sky, fog and ambient light. Levels set these when they load.
#include <memory>

#include "engine/math/math.h"
#include "engine/render/material.h"

namespace engine {

enum class FogMode { Linear, Exponential };

struct RenderSettings {
  static inline std::shared_ptr<Material> skybox;  ///< a Sky material, or null for the camera background
  static inline bool fog = true;                   ///< distance fog on
  static inline FogMode fogMode = FogMode::Linear;
  static inline Color fogColor{0.78f, 0.86f, 0.95f, 1};  ///< usually the sky's horizon colour
  static inline float fogStartDistance = 25;  ///< metres [Limit: >= 0]
  static inline float fogEndDistance = 90;    ///< metres [Limit: > fogStartDistance]
  static inline float fogDensity = 0.015f;    ///< per metre, exponential mode [Limit: >= 0]
  static inline Color ambientSkyColor{0.46f, 0.52f, 0.62f, 1};      ///< ambient from above
  static inline Color ambientEquatorColor{0.40f, 0.40f, 0.42f, 1};  ///< ambient from the sides
  static inline Color ambientGroundColor{0.28f, 0.25f, 0.22f, 1};   ///< ambient from below
  static inline float ambientIntensity = 1.0f;  ///< scales the ambient colours [Limit: >= 0]
  static inline bool shadows = true;            ///< the directional light casts shadows
  static inline float shadowDistance = 45;      ///< metres around the camera that get shadows [Limit: > 0]
  static inline float shadowStrength = 0.65f;   ///< how dark shadows get [Limit: 0..1]

  /// Back to the defaults above (tests, level changes).
  static void Reset();
};

}  // namespace engine
