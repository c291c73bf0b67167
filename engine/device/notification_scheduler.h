#pragma once
// The local notification scheduler: notifications on registered channels, each with a fire
// time. Everything scheduled is kept in the save ("LocalNotifications"), so a reminder set
// in one run is still there in the next. One that falls due while the game runs is shown on
// the desktop (libnotify) when a session bus is there, else written to the log.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/clock.h"

namespace engine {

struct LocalNotification {
  std::string title;
  std::string text;
  std::string smallIcon;
  std::string largeIcon;
  DateTime fireTime;
};

enum class NotificationStatus { Unknown = 0, Scheduled = 1, Delivered = 2 };

struct NotificationChannel {
  std::string id, name, description;
  int importance = 3;
};

class NotificationScheduler {
 public:
  static constexpr const char* SAVE_KEY = "LocalNotifications";
  static constexpr size_t MAX_KEPT = 64;  ///< delivered ones past this are forgotten, oldest first

  static void RegisterChannel(const NotificationChannel& channel);
  static const std::vector<NotificationChannel>& Channels();
  /// Schedules on a registered channel and answers the new id (> 0); 0 for an unknown channel.
  static int SendNotification(const LocalNotification& n, const std::string& channel);
  static NotificationStatus CheckScheduledNotificationStatus(int id);
  /// Replaces a scheduled notification's texts, icons and fire time.
  static void UpdateScheduledNotification(int id, const LocalNotification& n, const std::string& channel);
  /// Removes it whether scheduled or delivered (from the tray too).
  static void CancelNotification(int id);
  /// Shows every scheduled notification whose time has come; answers how many.
  static int DeliverDue();
  /// Where due notifications go instead of the desktop (tests); none restores the desktop.
  static void SetPresenter(std::function<void(const LocalNotification&, const std::string& channel)> presenter);
  /// Forgets the channels and reads the save again (tests; a new run).
  static void Reload();
  /// How many it holds, scheduled or delivered.
  static int Count();
};

/// Shows a notification through the desktop's notification service. False, with the reason,
/// without a session bus or a notification daemon.
bool ShowDesktopNotification(const std::string& title, const std::string& text, std::string* error);

}  // namespace engine
