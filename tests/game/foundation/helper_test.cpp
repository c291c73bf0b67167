/*
 * Checks the time formatting, the reward placement name and the new-day test of Helper. A table of
 * number pairs runs through both formatters, while the day tests pin the engine clock to a chosen
 * moment and ask whether a stored stamp belongs to an earlier calendar day. The pinned clock is
 * shared static state, so the fixture gives the system clock back after each of its tests.
 */
#include "game/foundation/helper.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/clock.h"

namespace game {
namespace {

using engine::Clock;
using engine::DateTime;

struct FormatCase {
  int a, b;
  bool special;
  const char* time;
  const char* hours;
};

class HelperFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(HelperFormat, PadsAndLabels) {
  const FormatCase c = GetParam();
  EXPECT_EQ(Helper::FormatTime(c.a, c.b, c.special), c.time);
  // The same pair is read one unit higher here: 5 and 9 are minutes and seconds above, hours and
  // minutes in this call.
  EXPECT_EQ(Helper::FormatTimeIgnorSecond(c.a, c.b, c.special), c.hours);
}

INSTANTIATE_TEST_SUITE_P(Cases, HelperFormat,
                         ::testing::Values(FormatCase{5, 9, false, "05:09", "05:09"},
                                           FormatCase{5, 9, true, "05M 09S", "05H 09M"},
                                           FormatCase{3, 7, true, "03M 07S", "03H 07M"},
                                           FormatCase{0, 0, false, "00:00", "00:00"},
                                           FormatCase{10, 10, true, "10M 10S", "10H 10M"},
                                           FormatCase{9, 59, false, "09:59", "09:59"},
                                           FormatCase{125, 30, false, "125:30", "125:30"}));

TEST(Helper, UpgradePlacementNamesTheStat) {
  EXPECT_EQ(Helper::VideoRewardUpgrade("Speed"), "video_reward_upgrade_Speed");
  EXPECT_STREQ(Helper::video_reward_x3_gold_end_game, "video_x3_gold_end_game");
}

class HelperNewDay : public ::testing::Test {
 protected:
  void TearDown() override { Clock::UseSystem(); }
  static bool At(const DateTime& now, const std::string& stamp) {
    Clock::SetFixed(now);
    return Helper::CheckNewDay(stamp);
  }
};

TEST_F(HelperNewDay, StampFromLateYesterdayIsANewDayAtMidnight) {
  EXPECT_TRUE(At({2024, 3, 10, 0, 0, 0}, "2024-03-09 23:59:00"));
  // The date decides, not the time elapsed: one minute after the stamp can be a new day, while
  // almost 24 hours within one date is not.
  EXPECT_FALSE(At({2024, 3, 9, 23, 59, 59}, "2024-03-09 23:59:00"));
}

TEST_F(HelperNewDay, StampFromEarlyTodayIsNotANewDayAllDay) {
  const std::string stamp = "2024-03-10 00:01:00";
  for (const DateTime& now : {DateTime{2024, 3, 10, 0, 1, 0}, DateTime{2024, 3, 10, 12, 0, 0},
                              DateTime{2024, 3, 10, 23, 59, 59}})
    EXPECT_FALSE(At(now, stamp)) << now.ToString();
  EXPECT_TRUE(At({2024, 3, 11, 0, 0, 0}, stamp));
}

TEST_F(HelperNewDay, AcrossMonthAndYearEnds) {
  EXPECT_TRUE(At({2025, 1, 1, 0, 0, 0}, "2024-12-31 23:59:59"));
  EXPECT_TRUE(At({2024, 3, 1, 8, 0, 0}, "2024-02-29 08:00:00"));
  // The month comes first in this form. Read day first, it would be 3 September, a future stamp,
  // and the result would be false.
  EXPECT_TRUE(At({2024, 3, 10, 0, 0, 0}, "3/9/2024 11:59:00 PM"));
}

TEST_F(HelperNewDay, StampInTheFutureIsNotANewDay) {
  EXPECT_FALSE(At({2024, 3, 10, 9, 0, 0}, "2024-03-12 09:00:00"));
}

TEST_F(HelperNewDay, EmptyOrUnreadableStampCountsAsANewDay) {
  for (const char* bad : {"", "garbage", "2024-13-45 99:99:99", "2024-03"})
    EXPECT_TRUE(At({2024, 3, 10, 12, 0, 0}, bad)) << bad;
}

}  // namespace
}  // namespace game
