/*
 * Turns a time and a curve choice into progress by closed formulas, with no state kept between
 * calls. Evaluate settles both ends first, so the formulas below it only meet times strictly
 * between 0 and 1. The power and bounce curves share small helpers, and their In and InOut forms
 * are mirrored or half-size copies of a basic shape. EaseName is a separate table lookup that
 * depends on the order of the enum.
 */
#include "engine/tween/ease.h"

#include <cmath>

namespace engine {
namespace {

constexpr float PI = 3.14159265358979323846f;

// Four parabolas with the same curvature, each shifted to its own low point. Since d1 squared
// equals n1, neighbouring arcs meet at exactly 1 in real arithmetic. For t = 0.5 the second arc
// applies: t becomes about -0.045 and the result is about 0.766.
float OutBounce(float t) {
  constexpr float n1 = 7.5625f, d1 = 2.75f;
  if (t < 1.0f / d1) return n1 * t * t;
  if (t < 2.0f / d1) {
    t -= 1.5f / d1;
    return n1 * t * t + 0.75f;
  }
  if (t < 2.5f / d1) {
    t -= 2.25f / d1;
    return n1 * t * t + 0.9375f;
  }
  t -= 2.625f / d1;
  return n1 * t * t + 0.984375f;
}

float Pow(float b, int n) {
  float r = 1.0f;
  for (int i = 0; i < n; ++i) r *= b;
  return r;
}

// In, Out and InOut forms of t^n.
float InPow(float t, int n) { return Pow(t, n); }
float OutPow(float t, int n) { return 1.0f - Pow(1.0f - t, n); }
// Each half is a curve at half size, and both give 0.5 at the middle. With n = 2, t = 0.25 gives 2
// * 0.0625 = 0.125 and t = 0.75 gives 1 - 0.25 / 2 = 0.875.
float InOutPow(float t, int n) {
  return t < 0.5f ? Pow(2.0f, n - 1) * Pow(t, n) : 1.0f - Pow(-2.0f * t + 2.0f, n) / 2.0f;
}

}  // namespace

float Evaluate(Ease ease, float t, float s) {
  if (!(t > 0.0f)) return 0.0f;  // also catches NaN
  // Exact ends matter because some formulas miss them: InExpo would give 2^-10 at t = 0.
  if (t >= 1.0f) return 1.0f;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1.0f - std::cos(t * PI / 2.0f);
    case Ease::OutSine: return std::sin(t * PI / 2.0f);
    case Ease::InOutSine: return -(std::cos(PI * t) - 1.0f) / 2.0f;
    case Ease::InQuad: return InPow(t, 2);
    case Ease::OutQuad: return OutPow(t, 2);
    case Ease::InOutQuad: return InOutPow(t, 2);
    case Ease::InCubic: return InPow(t, 3);
    case Ease::OutCubic: return OutPow(t, 3);
    case Ease::InOutCubic: return InOutPow(t, 3);
    case Ease::InQuart: return InPow(t, 4);
    case Ease::OutQuart: return OutPow(t, 4);
    case Ease::InOutQuart: return InOutPow(t, 4);
    case Ease::InQuint: return InPow(t, 5);
    case Ease::OutQuint: return OutPow(t, 5);
    case Ease::InOutQuint: return InOutPow(t, 5);
    case Ease::InExpo: return std::pow(2.0f, 10.0f * t - 10.0f);
    case Ease::OutExpo: return 1.0f - std::pow(2.0f, -10.0f * t);
    case Ease::InOutExpo:
      return t < 0.5f ? std::pow(2.0f, 20.0f * t - 10.0f) / 2.0f : (2.0f - std::pow(2.0f, -20.0f * t + 10.0f)) / 2.0f;
    case Ease::InCirc: return 1.0f - std::sqrt(1.0f - t * t);
    case Ease::OutCirc: return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
    case Ease::InOutCirc:
      return t < 0.5f ? (1.0f - std::sqrt(1.0f - 4.0f * t * t)) / 2.0f
                      : (std::sqrt(1.0f - (-2.0f * t + 2.0f) * (-2.0f * t + 2.0f)) + 1.0f) / 2.0f;
    // For a positive s the value is negative until t passes s / (s + 1), about 0.63 with the
    // default overshoot. That is the pull back before the move.
    case Ease::InBack: return (s + 1.0f) * t * t * t - s * t * t;
    case Ease::OutBack: {
      float u = t - 1.0f;
      return 1.0f + (s + 1.0f) * u * u * u + s * u * u;
    }
    case Ease::InOutBack: {
      // s2 cancels at the middle, so both halves give 0.5 there whatever the overshoot.
      float s2 = s * 1.525f;
      float u = 2.0f * t;
      if (t < 0.5f) return (u * u * ((s2 + 1.0f) * u - s2)) / 2.0f;
      u -= 2.0f;
      return (u * u * ((s2 + 1.0f) * u + s2) + 2.0f) / 2.0f;
    }
    case Ease::InElastic: {
      constexpr float c4 = 2.0f * PI / 3.0f;
      return -std::pow(2.0f, 10.0f * t - 10.0f) * std::sin((t * 10.0f - 10.75f) * c4);
    }
    // The sine repeats every 0.3 of t while the power of two shrinks it. The shift of 0.75 makes
    // the sine -1 at t = 0, so the curve starts from 0.
    case Ease::OutElastic: {
      constexpr float c4 = 2.0f * PI / 3.0f;
      return std::pow(2.0f, -10.0f * t) * std::sin((t * 10.0f - 0.75f) * c4) + 1.0f;
    }
    case Ease::InOutElastic: {
      constexpr float c5 = 2.0f * PI / 4.5f;
      return t < 0.5f ? -(std::pow(2.0f, 20.0f * t - 10.0f) * std::sin((20.0f * t - 11.125f) * c5)) / 2.0f
                      : (std::pow(2.0f, -20.0f * t + 10.0f) * std::sin((20.0f * t - 11.125f) * c5)) / 2.0f + 1.0f;
    }
    case Ease::InBounce: return 1.0f - OutBounce(1.0f - t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce:
      return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) / 2.0f : (1.0f + OutBounce(2.0f * t - 1.0f)) / 2.0f;
  }
  // Reached only by a value outside the enum, which then moves linearly.
  return t;
}

const char* EaseName(Ease ease) {
  // The names must follow the enum's order. A missing name would leave a null pointer at the end
  // of the table.
  static constexpr const char* NAMES[EASE_COUNT] = {
      "Linear",    "InSine",     "OutSine",      "InOutSine",  "InQuad",    "OutQuad",    "InOutQuad",  "InCubic",
      "OutCubic",  "InOutCubic", "InQuart",      "OutQuart",   "InOutQuart", "InQuint",    "OutQuint",   "InOutQuint",
      "InExpo",    "OutExpo",    "InOutExpo",    "InCirc",     "OutCirc",    "InOutCirc",  "InBack",     "OutBack",
      "InOutBack", "InElastic",  "OutElastic",   "InOutElastic", "InBounce", "OutBounce",  "InOutBounce"};
  int i = static_cast<int>(ease);
  return i >= 0 && i < EASE_COUNT ? NAMES[i] : "Unknown";
}

}  // namespace engine
