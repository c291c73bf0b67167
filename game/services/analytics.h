#pragma once
// Static facade for analytics events. Every call is dropped until GameService reports the
// analytics service initialised (nothing is kept for later); once it is, each event and user
// property goes to the run's event log as an "analytics" line and to the local queue that the
// collector is fed from.
#include <string>

#include <nlohmann/json.hpp>

namespace game {

class AnalyticsQueue;

class Analytics {
 public:
  static void SetUserProperty(const std::string& key, const std::string& value);
  static void LogTapToPlay();
  /// "first_use_joystik", once ever (kept in the player's prefs).
  static void LogFirstLogJoystick();
  static void LogEndGameWin(int lvl);
  static void LogEndGameLose(int lvl);
  static void LogLevelCollectKeyTheFirst(int lvl);
  static void LogLevelCollectKeyTheSecond(int lvl);
  static void LogLevelCollectLumoraTheFirst(int lvl);
  static void LogLevelCollectLumoraTheSecond(int lvl);
  static void LogEventByName(const std::string& name);
  static void LogEventWatchVideo(const std::string& name);
  /// An event with named text and number parameters (the ad impression events).
  static void LogEvent(const std::string& name, const nlohmann::ordered_json& params);
  /// An event for the attribution service: a map of texts.
  static void LogAttributionEvent(const std::string& name, const nlohmann::ordered_json& values);

  /// Events sent so far in this run.
  static int sentCount;
  /// The queue events go to besides the log; none until the service starts (GameService).
  static AnalyticsQueue* queue;
};

}  // namespace game
