#pragma once
// Two reminders through the local notification scheduler: open the app again, scheduled at
// every start, and the lucky wheel's free spin, scheduled when the player uses it. Each fires
// 24 hours after it was last scheduled, with texts drawn from the notification catalogue.
// The open-app reminder's id is kept in the save, so each start moves the one reminder on
// instead of adding another beside those of earlier runs.
#include <string>

#include "engine/core/component.h"
#include "engine/device/notification_scheduler.h"

namespace game {

class DataNotification;

class NotificationManager : public engine::Behaviour {
 public:
  static constexpr const char* CHANNEL_LUCKY = "channel_lucky";
  static constexpr const char* CHANNEL_OPEN_APP = "channel_open_app";
  static constexpr const char* KEY_OPEN_APP_ID = "NotificationOpenAppId";

  static NotificationManager* Instance();
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void InitNotiChanel();
  void SendNotiOpenApp();
  void SendNotiLuckyWheel();

  int identifierSpin = 0;
  int identifierOpenApp = 0;
  engine::NotificationChannel luckyChanel;
  engine::NotificationChannel openAppChanel;
  DataNotification* data = nullptr;  ///< the catalogue

  template <class V>
  void Fields(V& v) {
    v("data", data);
  }

 private:
  /// Sends, moves or clears the reminder held in `id` as its status says. `resendDelivered`:
  /// a delivered one is replaced by a new one instead of only leaving the tray.
  void Schedule(int& id, const char* channel, bool resendDelivered);
  engine::LocalNotification Draw() const;
  float nextCheck_ = 0;
};

}  // namespace game
