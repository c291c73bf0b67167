#pragma once
// Brings the analytics service up at start (in the start scene) and then remote
// configuration. The service here is our local one: its dependency check answers on the next
// frame from the "analyticsAvailable" setting, events are kept in a queue in the data folder
// and posted to "analytics_url" when it is set and the network is reachable.
#include <functional>
#include <memory>

#include "engine/core/component.h"
#include "engine/routine/routine.h"

namespace game {

class AnalyticsQueue;

enum class VerifyAnalytics { Verifying = 0, Done = 1, Error = 2 };

class GameService : public engine::Behaviour {
 public:
  GameService();
  ~GameService() override;
  static GameService* Instance();
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  /// Starts the service's dependency check; its answer sets `analyticsReady`.
  void InitData();
  void InitializeAnalytics();

  VerifyAnalytics analyticsReady = VerifyAnalytics::Verifying;
  /// Every Analytics call checks this; false drops the call.
  static bool AnalyticsInitialized;
  /// Remote configuration's fetch finished, or set-up failed.
  static bool IsLoadRemoteConfigSucces;
  /// Run once remote configuration has its defaults (the start-up object sets it).
  static std::function<void()> ActionInitAnalyticsDone;

  /// The settings the service runs with, read at start.
  std::string analyticsUrl;
  int sessionTimeoutMinutes = 0;
  bool collectionEnabled = false;

  template <class V>
  void Fields(V&) {}

 private:
  engine::Routine InitAnalytics();
  std::unique_ptr<AnalyticsQueue> queue_;
};

/// The local day of the year, 1 to 366 ("last_login").
int DayOfYear(int year, int month, int day);

}  // namespace game
