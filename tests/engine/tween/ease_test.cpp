/*
 * Checks the easing curves that Evaluate computes, first against a table of known values and then
 * by properties that hold across whole families. The property tests walk the Ease enum by number,
 * so they rely on its values running from 0 without gaps and, after Linear, in groups of In, Out
 * and InOut.
 */
#include "engine/tween/ease.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using engine::Ease;

struct EaseCase {
  Ease ease;
  float t;
  // Worked example for InBack at 0.5: 2.70158 * 0.125 - 1.70158 * 0.25 = -0.0876975. Back and
  // elastic curves may leave the range 0 to 1 between their ends.
  float expected;
};

// Midpoints worked out by hand from the curves' closed forms.
const EaseCase CASES[] = {
    {Ease::Linear, 0.5f, 0.5f},
    {Ease::InSine, 0.5f, 1.0f - 0.70710678f},
    {Ease::OutSine, 0.5f, 0.70710678f},
    {Ease::InOutSine, 0.25f, (1.0f - 0.70710678f) / 2.0f},
    {Ease::InQuad, 0.5f, 0.25f},
    {Ease::OutQuad, 0.5f, 0.75f},
    {Ease::InOutQuad, 0.25f, 0.125f},
    {Ease::InOutQuad, 0.75f, 0.875f},
    {Ease::InCubic, 0.5f, 0.125f},
    {Ease::OutCubic, 0.5f, 0.875f},
    {Ease::InOutCubic, 0.25f, 0.0625f},
    {Ease::InQuart, 0.5f, 0.0625f},
    {Ease::OutQuart, 0.5f, 0.9375f},
    {Ease::InOutQuart, 0.25f, 0.03125f},
    {Ease::InQuint, 0.5f, 0.03125f},
    {Ease::OutQuint, 0.5f, 0.96875f},
    {Ease::InOutQuint, 0.25f, 0.015625f},
    {Ease::InExpo, 0.5f, 0.03125f},
    {Ease::OutExpo, 0.5f, 0.96875f},
    {Ease::InOutExpo, 0.25f, 0.015625f},
    {Ease::InCirc, 0.5f, 1.0f - 0.8660254f},
    {Ease::OutCirc, 0.5f, 0.8660254f},
    {Ease::InOutCirc, 0.25f, (1.0f - 0.8660254f) / 2.0f},
    // Back with overshoot s = 1.70158: (s+1)t^3 - s t^2.
    {Ease::InBack, 0.5f, -0.0876975f},
    {Ease::OutBack, 0.5f, 1.0876975f},
    {Ease::InOutBack, 0.25f, -0.0996818f},
    {Ease::OutBounce, 0.5f, 0.765625f},
    {Ease::InBounce, 0.5f, 0.234375f},
    {Ease::OutElastic, 0.1f, 1.25f},
};

TEST(Ease, KnownMidpoints) {
  for (const EaseCase& c : CASES)
    EXPECT_NEAR(engine::Evaluate(c.ease, c.t), c.expected, 2e-5f) << engine::EaseName(c.ease) << " at " << c.t;
}

TEST(Ease, EveryCurveStartsAtZeroAndEndsExactlyAtOne) {
  for (int i = 0; i < engine::EASE_COUNT; ++i) {
    Ease e = static_cast<Ease>(i);
    // Exact equality is intended, so that a finished tween lands on its target. A plain
    // exponential form such as 1 - 2^(-10t) would give only about 0.9990 at t = 1.
    EXPECT_EQ(engine::Evaluate(e, 0.0f), 0.0f) << engine::EaseName(e);
    EXPECT_EQ(engine::Evaluate(e, 1.0f), 1.0f) << engine::EaseName(e);
    // Out of range and NaN times clamp instead of extrapolating.
    EXPECT_EQ(engine::Evaluate(e, -0.5f), 0.0f) << engine::EaseName(e);
    EXPECT_EQ(engine::Evaluate(e, 2.0f), 1.0f) << engine::EaseName(e);
    // NaN fails every ordered comparison, so a simple range check can let it through. It has to
    // come out as the start value.
    EXPECT_EQ(engine::Evaluate(e, NAN), 0.0f) << engine::EaseName(e);
  }
}

TEST(Ease, InAndOutFormsMirrorEachOther) {
  // Out(t) = 1 - In(1 - t) and InOut is point-symmetric about (0.5, 0.5), for every family.
  for (int i = static_cast<int>(Ease::InSine); i < engine::EASE_COUNT; i += 3) {
    // The loop's step of 3 moves from one In form to the next. A new curve added outside this
    // grouping would pair the wrong forms.
    Ease in = static_cast<Ease>(i), out = static_cast<Ease>(i + 1), inOut = static_cast<Ease>(i + 2);
    for (float t = 0.05f; t < 1.0f; t += 0.1f) {
      // For the quadratic family at 0.5, Out gives 0.75 and 1 - In(0.5) = 1 - 0.25 gives the same.
      // The tolerance absorbs rounding in 1 - t and in the curves.
      EXPECT_NEAR(engine::Evaluate(out, t), 1.0f - engine::Evaluate(in, 1.0f - t), 1e-4f) << engine::EaseName(out) << t;
      EXPECT_NEAR(engine::Evaluate(inOut, t), 1.0f - engine::Evaluate(inOut, 1.0f - t), 1e-4f)
          << engine::EaseName(inOut) << t;
    }
  }
}

TEST(Ease, OvershootShapesBackCurves) {
  // With overshoot 0, (s+1)t^3 - s t^2 shrinks to t^3, so the curve must match the cubic one:
  // 0.875 at the midpoint.
  EXPECT_NEAR(engine::Evaluate(Ease::OutBack, 0.5f, 0.0f), engine::Evaluate(Ease::OutCubic, 0.5f), 1e-6f);
  // A larger overshoot swings further past the target: 3 gives 1.25 here, against about 1.088 by
  // default.
  EXPECT_GT(engine::Evaluate(Ease::OutBack, 0.5f, 3.0f), engine::Evaluate(Ease::OutBack, 0.5f));
}

TEST(Ease, NamesCoverEveryCurve) {
  EXPECT_STREQ(engine::EaseName(Ease::Linear), "Linear");
  EXPECT_STREQ(engine::EaseName(Ease::InOutBounce), "InOutBounce");
  // 200 matches no curve; the lookup must answer with a fallback name instead of reading past its
  // known names.
  EXPECT_STREQ(engine::EaseName(static_cast<Ease>(200)), "Unknown");
}

}  // namespace
