#pragma once
// Easing curves: map a normalised time t in [0, 1] to progress, 0 at t = 0 and 1 at t = 1.
// Back, Elastic curves overshoot outside [0, 1] in between.
#include <cstdint>

namespace engine {

enum class Ease : uint8_t {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};

/// Number of Ease values (tables iterate 0..EASE_COUNT-1).
inline constexpr int EASE_COUNT = static_cast<int>(Ease::InOutBounce) + 1;
/// The usual overshoot of the Back curves (about 10% past the end).
inline constexpr float DEFAULT_OVERSHOOT = 1.70158f;

/// Progress for `t` (clamped to [0, 1]); `overshoot` only shapes the Back curves.
float Evaluate(Ease ease, float t, float overshoot = DEFAULT_OVERSHOOT);
/// Name of the curve ("OutQuad"), for logs and tests.
const char* EaseName(Ease ease);

}  // namespace engine
