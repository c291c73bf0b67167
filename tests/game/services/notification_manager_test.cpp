#include "game/services/notification_manager.h"

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/storage/player_prefs.h"
#include "game/player_data/data_notification.h"

namespace {

using engine::NotificationScheduler;
using engine::NotificationStatus;
using game::NotificationManager;

struct NotificationManagerTest : ::testing::Test {
  engine::Runtime rt;
  game::DataNotification data;
  std::vector<std::string> shown;
  void SetUp() override {
    engine::PlayerPrefs::OpenInMemory();
    engine::PlayerPrefs::DeleteAll();
    engine::Clock::SetFixed({2026, 5, 1, 9, 0, 0});
    NotificationScheduler::Reload();
    NotificationScheduler::SetPresenter([this](const engine::LocalNotification& n, const std::string& ch) {
      shown.push_back(ch + ":" + n.title);
    });
    game::DataNoti spin;
    spin.Type = game::TypeNoti::Spin;
    spin.ListTitles = {"Spin!"};
    spin.ListContents = {"Your free spin is ready"};
    game::DataNoti open;
    open.Type = game::TypeNoti::Open_App;
    open.ListTitles = {"Come back"};
    open.ListContents = {"..."};
    data.entries = {open, spin};
  }
  void TearDown() override {
    NotificationScheduler::SetPresenter(nullptr);
    engine::Clock::UseSystem();
  }
  // A start of the game: a new manager, as each run makes one.
  NotificationManager* Launch() {
    NotificationScheduler::Reload();
    auto* m = engine::GameObject::Create("NotificationManager")->AddComponent<NotificationManager>();
    m->data = &data;
    rt.Step(0.02f);
    return m;
  }
};

TEST_F(NotificationManagerTest, TheSecondFreeSpinMovesTheReminderAndADeliveredOneIsOnlyCleared) {
  NotificationManager* m = Launch();
  m->SendNotiLuckyWheel();
  int first = m->identifierSpin;
  ASSERT_EQ(NotificationScheduler::CheckScheduledNotificationStatus(first), NotificationStatus::Scheduled);
  engine::Clock::Advance(3600);
  m->SendNotiLuckyWheel();  // status 1: updated, same id, 24 h from now
  EXPECT_EQ(m->identifierSpin, first);
  engine::Clock::Advance(24 * 3600 - 1);
  NotificationScheduler::DeliverDue();
  // Only the launch's open-app reminder (both draw the Spin texts); the wheel's was moved on.
  EXPECT_EQ(shown, (std::vector<std::string>{"channel_open_app:Spin!"}));
  engine::Clock::Advance(1);
  NotificationScheduler::DeliverDue();
  EXPECT_EQ(shown, (std::vector<std::string>{"channel_open_app:Spin!", "channel_lucky:Spin!"}));
  // Status 2: removed from the tray and nothing new in this call.
  m->SendNotiLuckyWheel();
  EXPECT_EQ(NotificationScheduler::CheckScheduledNotificationStatus(first), NotificationStatus::Unknown);
  EXPECT_EQ(m->identifierSpin, first);
  // Status 0: a new one.
  m->SendNotiLuckyWheel();
  EXPECT_NE(m->identifierSpin, first);
  EXPECT_EQ(NotificationScheduler::CheckScheduledNotificationStatus(m->identifierSpin), NotificationStatus::Scheduled);
}

TEST_F(NotificationManagerTest, OpenAppRemindersDoNotPileUpAcrossLaunches) {
  int id = Launch()->identifierOpenApp;
  ASSERT_GT(id, 0);
  for (int run = 0; run < 3; ++run) {
    engine::Clock::Advance(3600);
    EXPECT_EQ(Launch()->identifierOpenApp, id) << "moved, not added";
  }
  EXPECT_EQ(NotificationScheduler::Count(), 1);
  // A launch after the reminder went off clears it and sets the next one.
  engine::Clock::Advance(25 * 3600);
  NotificationScheduler::DeliverDue();
  NotificationManager* m = Launch();
  EXPECT_NE(m->identifierOpenApp, id);
  EXPECT_EQ(NotificationScheduler::Count(), 1);
  EXPECT_EQ(NotificationScheduler::CheckScheduledNotificationStatus(m->identifierOpenApp), NotificationStatus::Scheduled);
}

}  // namespace
