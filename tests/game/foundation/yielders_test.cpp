/*
 * Checks that Yielders hands out shared wait objects keyed by the duration rounded to hundredths
 * of a second. A table covers the rounding, and the other tests compare addresses to see which
 * durations share an object. The cache is static and outlives a single test, so the size check
 * clears it first.
 */
#include "game/foundation/yielders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/log.h"

namespace game {
namespace {

using engine::LogCapture;
using engine::LogSeverity;

struct RoundCase {
  float seconds;
  double hundredths;
};

class YieldersRounding : public ::testing::TestWithParam<RoundCase> {};

TEST_P(YieldersRounding, RoundsHalfToEvenOnTheExactValue) {
  const RoundCase c = GetParam();
  EXPECT_EQ(Yielders::RoundToHundredths(c.seconds), c.hundredths) << c.seconds;
  // The wait lasts the rounded time, not the requested one: 0.125f is 12.5 hundredths, goes to 12
  // and waits 0.12 s.
  EXPECT_FLOAT_EQ(Yielders::Get(c.seconds).seconds, static_cast<float>(c.hundredths / 100.0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, YieldersRounding,
    ::testing::Values(RoundCase{0.333f, 33}, RoundCase{0.334f, 33}, RoundCase{0.5f, 50}, RoundCase{0.504f, 50},
                      // exact binary ties go to the even hundredth
                      RoundCase{0.125f, 12}, RoundCase{0.375f, 38}, RoundCase{0.625f, 62}, RoundCase{2.875f, 288},
                      // .xx5 written in decimal is not a tie in binary: the float's true value decides
                      RoundCase{0.335f, 34}, RoundCase{0.345f, 34}, RoundCase{0.005f, 0}, RoundCase{0.015f, 1},
                      RoundCase{0.0f, 0}, RoundCase{1.0f, 100}, RoundCase{123.456f, 12346}));

TEST(Yielders, DurationsThatRoundAlikeShareOneWaitObject) {
  EXPECT_EQ(&Yielders::Get(0.333f), &Yielders::Get(0.334f));
  EXPECT_EQ(&Yielders::Get(0.5f), &Yielders::Get(0.504f));
  EXPECT_NE(&Yielders::Get(0.5f), &Yielders::Get(0.51f));
  EXPECT_FLOAT_EQ(Yielders::Get(0.334f).seconds, 0.33f);
}

TEST(Yielders, CachedReferencesSurviveTheCacheGrowing) {
  Yielders::ClearCache();
  const engine::WaitForSeconds& first = Yielders::Get(0.01f);
  // Adds 199 further keys, 0.02 to 2.00, to the one already held, which makes the 200 entries. The
  // reference taken before must still point at the same object after that growth.
  for (int i = 2; i <= 200; ++i) Yielders::Get(i / 100.0f);
  EXPECT_EQ(Yielders::CacheSize(), 200u);
  EXPECT_EQ(&Yielders::Get(0.01f), &first);
  EXPECT_FLOAT_EQ(first.seconds, 0.01f);
}

TEST(Yielders, InvalidDurationsWarnAndWaitZero) {
  // NaN compares false with everything, so a test for values below zero alone would let it
  // through.
  for (float bad : {-1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    LogCapture log;
    const engine::WaitForSeconds& w = Yielders::Get(bad);
    EXPECT_EQ(w.seconds, 0.0f);
    EXPECT_TRUE(log.Contains(LogSeverity::Warning, "Yielders.Get: invalid duration"));
    // Invalid durations share the entry for zero instead of getting one of their own.
    EXPECT_EQ(&w, &Yielders::Get(0.0f));
  }
  // Negative zero equals zero but has a different bit pattern, so both must lead to one key.
  EXPECT_EQ(&Yielders::Get(-0.0f), &Yielders::Get(0.0f));
}

}  // namespace
}  // namespace game
