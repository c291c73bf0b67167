#include "game/services/notification_manager.h"

#include <random>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/storage/player_prefs.h"
#include "game/player_data/data_notification.h"

namespace game {
namespace {
NotificationManager* g_instance = nullptr;
constexpr int64_t FIRE_AFTER_SECONDS = 24 * 3600;

// Texts are drawn from a generator of their own: taking from the run's seeded one would
// shift every later draw of the game, and a seeded headless run would play differently.
const std::string& Pick(const std::vector<std::string>& list) {
  static const std::string none;
  static std::minstd_rand gen(static_cast<uint32_t>(engine::Clock::Now().ToSeconds()));
  if (list.empty()) return none;
  return list[std::uniform_int_distribution<size_t>(0, list.size() - 1)(gen)];
}
}  // namespace

NotificationManager* NotificationManager::Instance() { return g_instance; }
void NotificationManager::Awake() { g_instance = this; }
void NotificationManager::OnDestroy() {
  if (g_instance == this) g_instance = nullptr;
}

void NotificationManager::Start() {
  InitNotiChanel();
  SendNotiOpenApp();
}

void NotificationManager::InitNotiChanel() {
  luckyChanel = {CHANNEL_LUCKY, "Spin Channel", "Spin notifications", 3};
  openAppChanel = {CHANNEL_OPEN_APP, "Open App Channel", "Open App notifications", 3};
  engine::NotificationScheduler::RegisterChannel(luckyChanel);
  engine::NotificationScheduler::RegisterChannel(openAppChanel);
}

engine::LocalNotification NotificationManager::Draw() const {
  engine::LocalNotification n;
  // Both reminders draw from the Spin entry.
  const DataNoti* texts = nullptr;
  if (data)
    for (const DataNoti& d : data->entries)
      if (d.Type == TypeNoti::Spin) {
        texts = &d;
        break;
      }
  if (texts) {
    n.title = Pick(texts->ListTitles);
    n.text = Pick(texts->ListContents);
  }
  n.smallIcon = "icon_small";
  n.largeIcon = "icon_large";
  n.fireTime = engine::Clock::Now().AddSeconds(FIRE_AFTER_SECONDS);
  return n;
}

void NotificationManager::Schedule(int& id, const char* channel, bool resendDelivered) {
  using engine::NotificationScheduler;
  engine::LocalNotification n = Draw();
  switch (NotificationScheduler::CheckScheduledNotificationStatus(id)) {
    case engine::NotificationStatus::Scheduled:
      NotificationScheduler::UpdateScheduledNotification(id, n, channel);
      break;
    case engine::NotificationStatus::Delivered:
      NotificationScheduler::CancelNotification(id);
      if (resendDelivered) id = NotificationScheduler::SendNotification(n, channel);
      break;
    case engine::NotificationStatus::Unknown:
      id = NotificationScheduler::SendNotification(n, channel);
      break;
  }
}

void NotificationManager::SendNotiOpenApp() {
  identifierOpenApp = engine::PlayerPrefs::GetInt(KEY_OPEN_APP_ID, 0);
  // The id comes from the save, so a delivered reminder is one of an earlier run: this start
  // still owes the player the next one.
  Schedule(identifierOpenApp, CHANNEL_OPEN_APP, true);
  engine::PlayerPrefs::SetInt(KEY_OPEN_APP_ID, identifierOpenApp);
}

void NotificationManager::SendNotiLuckyWheel() { Schedule(identifierSpin, CHANNEL_LUCKY, false); }

void NotificationManager::Update() {
  // Due reminders are looked for once a second of real time; they are a day apart.
  float now = engine::Time::unscaledTime();
  if (now < nextCheck_) return;
  nextCheck_ = now + 1.0f;
  engine::NotificationScheduler::DeliverDue();
}

}  // namespace game
