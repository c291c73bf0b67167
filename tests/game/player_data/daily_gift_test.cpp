// The daily gift's cycle on the settable clock, its stored record and its timer texts.
#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/storage/player_prefs.h"
#include "game/player_data/daily_gift.h"

namespace game {
namespace {

// Starts each test with empty in-memory prefs and the clock at 10:00 on day 10, from which the
// waits below are counted.
class DailyGiftTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::PlayerPrefs::OpenInMemory();
    engine::PlayerPrefs::DeleteAll();
    engine::Clock::SetFixed({2026, 3, 10, 10, 0, 0});
  }
  void TearDown() override {
    // The clock and the prefs are global, so a fixed time left behind would reach later tests in
    // the same process.
    engine::Clock::UseSystem();
    engine::PlayerPrefs::Close();
  }
  static void At(int day, int hour, int minute, int second = 0) { engine::Clock::SetFixed({2026, 3, day, hour, minute, second}); }
};

// Walks one full cycle and checks each wait one second before its end and at its end: 5 minutes
// after the first gift, 10 after the second.
TEST_F(DailyGiftTest, ThreeGiftsThenTheNextCycleTwentyFourHoursAfterTheSecond) {
  DailyGift g;
  ASSERT_TRUE(g.IsAvailable());
  EXPECT_EQ(g.TimeToNextOpen(), 0);
  g.Open();  // 10:00
  struct Step {
    int day, hour, minute, second;
    bool available;
    int left;
  };
  At(10, 10, 4, 59);
  EXPECT_FALSE(g.IsAvailable());
  EXPECT_EQ(g.TimeToNextOpen(), 1);
  At(10, 10, 5);
  ASSERT_TRUE(g.IsAvailable());
  g.Open();  // 10:05
  At(10, 10, 14, 59);
  EXPECT_FALSE(g.IsAvailable());
  EXPECT_EQ(g.TimeToNextOpen(), 1);
  At(10, 10, 15);
  ASSERT_TRUE(g.IsAvailable());
  g.Open();  // 10:15, the third and last of the cycle
  // Despite its name OpenTime is a count: the gifts taken in the current cycle.
  EXPECT_EQ(g.OpenTime, 3);
  // The next cycle opens 24 hours after the second gift (10:05), not after the third.
  for (Step s : {Step{10, 10, 15, 1, false, 85799}, Step{11, 10, 4, 59, false, 1},
                 Step{11, 10, 5, 0, true, 0}}) {
    // At 10:15:01, 601 seconds have passed since the second gift at 10:05, so 86400 - 601 = 85799
    // remain.
    At(s.day, s.hour, s.minute, s.second);
    EXPECT_EQ(g.TimeToNextOpen(), s.left) << s.day << " " << s.hour << ":" << s.minute << ":" << s.second;
    EXPECT_EQ(g.IsAvailable(), s.available) << s.day << " " << s.hour << ":" << s.minute << ":" << s.second;
  }
  EXPECT_EQ(g.OpenTime, 0);  // the cycle started over
  g.Open();
  EXPECT_EQ(g.OpenTime, 1);
  // The first gift of a new cycle stamps firstOpen afresh from the clock, here day 11 at 10:05.
  EXPECT_EQ(g.firstOpen.day, 11);
  EXPECT_EQ(g.firstOpen.hour, 10);
  EXPECT_EQ(g.firstOpen.minute, 5);
}

TEST_F(DailyGiftTest, ASecondGiftNotTakenWithinADayStartsTheCycleOver) {
  DailyGift g;
  g.Open();  // 10:00
  At(11, 9, 59, 59);
  EXPECT_TRUE(g.IsAvailable());  // the second gift, still of this cycle
  EXPECT_EQ(g.OpenTime, 1);
  At(11, 10, 0);
  // IsAvailable is more than a query: this call, a full 24 hours after the first gift, resets
  // OpenTime from 1 to 0. One second earlier it left the count alone.
  EXPECT_TRUE(g.IsAvailable());
  EXPECT_EQ(g.OpenTime, 0);
  g.Open();
  EXPECT_EQ(g.OpenTime, 1);
  EXPECT_EQ(g.TimeToNextOpen(), 300);
}

TEST_F(DailyGiftTest, TheRecordIsSavedOnEveryGiftAndBadTextStartsAFreshCycle) {
  DailyGift g;
  g.Open();
  DailyGift read = DailyGift::Read();
  EXPECT_EQ(read.OpenTime, 1);
  EXPECT_EQ(read.firstOpen, g.firstOpen);
  At(10, 10, 2);
  // The wait is worked out from the stored stamp: 300 seconds less the 120 since 10:00.
  EXPECT_EQ(read.TimeToNextOpen(), 180);

  for (const char* text : {"", "{}", "{not json", "{\"OpenTime\":9}", "{\"OpenTime\":-1}", "[1,2,3]"}) {
    engine::PlayerPrefs::SetString(DailyGift::KEY, text);
    engine::LogCapture log;
    DailyGift fresh = DailyGift::Read();
    EXPECT_EQ(fresh.OpenTime, 0) << text;
    EXPECT_TRUE(fresh.IsAvailable()) << text;
    // The empty text and "{}" are two characters or fewer and count as no record; the longer ones
    // are damaged and give one warning each.
    EXPECT_EQ(log.Count(engine::LogSeverity::Warning), std::string(text).size() > 2 ? 1 : 0) << text;
    // The damaged text stays until a gift is taken.
    EXPECT_EQ(engine::PlayerPrefs::GetString(DailyGift::KEY), text);
  }
}

// Day 31 of month 2 does not exist, so the stamp gives no time to count from. With OpenTime 1 the
// gift must still be offered, or the player would wait without end.
TEST_F(DailyGiftTest, ADamagedStampNeverBlocksTheGift) {
  engine::PlayerPrefs::SetString(DailyGift::KEY,
                                 R"({"firstOpen":{"day":31,"month":2,"year":2026,"second":0,"minute":0,"hour":0},"OpenTime":1})");
  DailyGift g = DailyGift::Read();
  EXPECT_TRUE(g.IsAvailable());
}

TEST(DailyGiftText, TheWaitReadsInHoursMinutesOrSeconds) {
  struct Case {
    int seconds;
    const char* text;
  };
  // The largest unit that is not zero picks the form, and smaller remainders are cut: 3725 is 1h
  // 2m with 5 seconds dropped. Hours do not roll over into days, so 86400 reads 24h 0m.
  for (Case c : {Case{3725, "1h 2m"}, Case{125, "2m 5s"}, Case{59, "59s"}, Case{3600, "1h 0m"}, Case{3599, "59m 59s"},
                 Case{60, "1m 0s"}, Case{0, "0s"}, Case{86400, "24h 0m"}})
    EXPECT_EQ(DailyGift::TimerText(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace game
