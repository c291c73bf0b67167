#pragma once
// Scene-wide look: sky, fog and ambient light. Levels set these when they load.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
  /// Objects on these layers (bit per layer, an ancestor's layer counts) show through whatever
  /// hides them: a flat silhouette with an outline. 0 draws nothing extra.
  static inline uint32_t revealLayers = 0;
  static inline Color revealColor{1, 0.35f, 0.2f, 0.6f};        ///< fill of the hidden parts
  static inline Color revealOutlineColor{1, 0.95f, 0.3f, 1};    ///< rim round the hidden parts
  static inline float revealOutlineWidth = 0.03f;               ///< metres [Limit: >= 0]

  /// Back to the defaults above (tests, level changes).
  static void Reset();
};

/// A whole look as one swappable record: Capture the one in place, Apply another (the game's
/// "eye" bonus). The sky material is kept by pointer; `replaceSky` builds one from the colours.
struct RenderSettingsAsset {
  std::string name;
  bool fog = true;
  FogMode fogMode = FogMode::Linear;
  Color fogColor{0.78f, 0.86f, 0.95f, 1};
  float fogStartDistance = 25;
  float fogEndDistance = 90;
  float fogDensity = 0.015f;
  Color ambientSkyColor{0.46f, 0.52f, 0.62f, 1};
  Color ambientEquatorColor{0.40f, 0.40f, 0.42f, 1};
  Color ambientGroundColor{0.28f, 0.25f, 0.22f, 1};
  float ambientIntensity = 1.0f;
  bool shadows = true;
  float shadowDistance = 45;
  float shadowStrength = 0.65f;
  std::vector<int> revealLayers;  ///< layer numbers 0..31; others are ignored
  Color revealColor{1, 0.35f, 0.2f, 0.6f};
  Color revealOutlineColor{1, 0.95f, 0.3f, 1};
  float revealOutlineWidth = 0.03f;
  bool replaceSky = false;
  Color skyTopColor, skyHorizonColor, skyBottomColor;
  std::shared_ptr<Material> skybox;  ///< a captured sky (not content)

  /// The look in place now.
  static RenderSettingsAsset Capture();
  /// Makes this the look; values out of their limits are clamped.
  void Apply() const;

  template <class V>
  void Fields(V& v) {
    v("name", name);
    v("fog", fog);
    v("fogMode", fogMode);
    v("fogColor", fogColor);
    v("fogStartDistance", fogStartDistance);
    v("fogEndDistance", fogEndDistance);
    v("fogDensity", fogDensity);
    v("ambientSkyColor", ambientSkyColor);
    v("ambientEquatorColor", ambientEquatorColor);
    v("ambientGroundColor", ambientGroundColor);
    v("ambientIntensity", ambientIntensity);
    v("shadows", shadows);
    v("shadowDistance", shadowDistance);
    v("shadowStrength", shadowStrength);
    v("revealLayers", revealLayers);
    v("revealColor", revealColor);
    v("revealOutlineColor", revealOutlineColor);
    v("revealOutlineWidth", revealOutlineWidth);
    v("replaceSky", replaceSky);
    v("skyTopColor", skyTopColor);
    v("skyHorizonColor", skyHorizonColor);
    v("skyBottomColor", skyBottomColor);
  }
};

}  // namespace engine
