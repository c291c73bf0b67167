/*
 * Schedules notifications against a fixed clock and checks when they reach the presenter, what a
 * reload keeps and how failures end. An entry goes from SendNotification into a saved schedule,
 * and DeliverDue hands it to the presenter once the clock reaches its time. Tests advance the
 * clock by hand and call DeliverDue themselves, so nothing waits on real time. Scheduler,
 * preferences and clock are shared static state, which the fixture sets up again before each test.
 */
#include "engine/device/notification_scheduler.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/log.h"
#include "engine/storage/player_prefs.h"

namespace {

using engine::NotificationScheduler;
using engine::NotificationStatus;

struct SchedulerTest : ::testing::Test {
  std::vector<std::string> shown;
  void SetUp() override {
    engine::PlayerPrefs::OpenInMemory();
    // The preferences must be empty before Reload, which reads the schedule from them. Otherwise
    // entries of an earlier test would come back.
    engine::PlayerPrefs::DeleteAll();
    engine::Clock::SetFixed({2026, 5, 1, 9, 0, 0});
    NotificationScheduler::Reload();
    NotificationScheduler::RegisterChannel({"ch", "Channel", "d", 3});
    NotificationScheduler::SetPresenter([this](const engine::LocalNotification& n, const std::string& ch) {
      shown.push_back(ch + ":" + n.title);
    });
  }
  void TearDown() override {
    // The presenter lambda holds this, so it has to go before the fixture is destroyed.
    NotificationScheduler::SetPresenter(nullptr);
    engine::Clock::UseSystem();
  }
  // The time is taken from the fixed clock at the moment of the call, so inSeconds counts from
  // wherever Advance has brought it.
  static engine::LocalNotification At(const std::string& title, int64_t inSeconds) {
    return {title, "text", "icon_small", "icon_large", engine::Clock::Now().AddSeconds(inSeconds)};
  }
};

TEST_F(SchedulerTest, ScheduledThenDeliveredWhenDueAndKeptAcrossRuns) {
  int a = NotificationScheduler::SendNotification(At("a", 60), "ch");
  int b = NotificationScheduler::SendNotification(At("b", 120), "ch");
  ASSERT_GT(a, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(NotificationScheduler::SendNotification(At("c", 1), "nope"), 0) << "unregistered channel";
  EXPECT_EQ(NotificationScheduler::CheckScheduledNotificationStatus(a), NotificationStatus::Scheduled);
  EXPECT_EQ(NotificationScheduler::CheckScheduledNotificationStatus(999), NotificationStatus::Unknown);
  // One second short of the due time nothing is delivered. One more lands exactly on it, which
  // already counts as due.
  engine::Clock::Advance(59);
  EXPECT_EQ(NotificationScheduler::DeliverDue(), 0);
  engine::Clock::Advance(1);
  EXPECT_EQ(NotificationScheduler::DeliverDue(), 1);
  EXPECT_EQ(shown, std::vector<std::string>{"ch:a"});
  EXPECT_EQ(NotificationScheduler::CheckScheduledNotificationStatus(a), NotificationStatus::Delivered);
  // The next run reads the same schedule from the save, and never hands out an id again.
  NotificationScheduler::Reload();
  // Channels are registered anew after a reload, as a fresh run would do it. The schedule itself
  // comes from the save.
  NotificationScheduler::RegisterChannel({"ch", "Channel", "d", 3});
  EXPECT_EQ(NotificationScheduler::CheckScheduledNotificationStatus(a), NotificationStatus::Delivered);
  EXPECT_EQ(NotificationScheduler::CheckScheduledNotificationStatus(b), NotificationStatus::Scheduled);
  EXPECT_GT(NotificationScheduler::SendNotification(At("d", 1), "ch"), b);
  // Only 60 seconds have passed: a is done, b is due at 120 and the new one a second from now, so
  // there is nothing to deliver.
  EXPECT_EQ(NotificationScheduler::DeliverDue(), 0) << "a delivered one is not shown twice";
}

TEST_F(SchedulerTest, UpdateMovesAScheduledOneAndCancelRemovesEither) {
  int a = NotificationScheduler::SendNotification(At("a", 60), "ch");
  NotificationScheduler::UpdateScheduledNotification(a, At("a2", 600), "ch");
  // This is past the old time of 60 but short of the new 600, so a delivery here would mean the
  // old entry was still alive.
  engine::Clock::Advance(300);
  EXPECT_EQ(NotificationScheduler::DeliverDue(), 0);
  engine::Clock::Advance(300);
  EXPECT_EQ(NotificationScheduler::DeliverDue(), 1);
  EXPECT_EQ(shown, std::vector<std::string>{"ch:a2"});
  // The entry has been delivered by now, yet it still counts until it is cancelled.
  NotificationScheduler::CancelNotification(a);
  EXPECT_EQ(NotificationScheduler::CheckScheduledNotificationStatus(a), NotificationStatus::Unknown);
  EXPECT_EQ(NotificationScheduler::Count(), 0);
}

TEST_F(SchedulerTest, AnUnreadableSaveStartsEmptyWithAWarning) {
  engine::PlayerPrefs::SetString(NotificationScheduler::SAVE_KEY, "{broken");
  // The capture has to exist before Reload, which is where the warning is logged.
  engine::LogCapture log;
  NotificationScheduler::Reload();
  EXPECT_EQ(NotificationScheduler::Count(), 0);
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Warning, "cannot be read"));
}

TEST_F(SchedulerTest, WithoutASessionBusADueOneIsLoggedInstead) {
  NotificationScheduler::SetPresenter(nullptr);
  const char* was = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Copies the value, because the pointer from getenv may no longer be valid once the environment
  // changes. Afterwards was only tells whether the variable was set at all.
  std::string saved = was ? was : "";
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  // Zero seconds ahead is due at once, without moving the clock.
  NotificationScheduler::SendNotification(At("Free spin!", 0), "ch");
  engine::LogCapture log;
  // The logged fallback counts as a delivery, just like one that reached a presenter.
  EXPECT_EQ(NotificationScheduler::DeliverDue(), 1);
  EXPECT_TRUE(log.Contains(engine::LogSeverity::Info, "Free spin!"));
  if (was) setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
}

}  // namespace
