// The desktop's notification service through libnotify; kept apart so that glib's headers
// stay in this one file.
#include <libnotify/notify.h>

#include <cstdlib>

#include "engine/device/notification_scheduler.h"

namespace engine {

bool ShowDesktopNotification(const std::string& title, const std::string& text, std::string* error) {
  // Without a session bus libnotify can only fail; asking would cost a connection attempt.
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!bus || !*bus) {
    if (error) *error = "no session bus";
    return false;
  }
  static bool inited = notify_init("Hide & Hunt");
  if (!inited) {
    if (error) *error = "libnotify did not start";
    return false;
  }
  NotifyNotification* n = notify_notification_new(title.c_str(), text.c_str(), nullptr);
  GError* err = nullptr;
  bool ok = notify_notification_show(n, &err);
  if (!ok && error) *error = err && err->message ? err->message : "the notification was not shown";
  if (err) g_error_free(err);
  g_object_unref(G_OBJECT(n));
  return ok;
}

}  // namespace engine
