#pragma once
// Static facade for analytics events. The service stand-ins arrive later; for now every
// event goes to the run's event log as an "analytics" line.
#include <string>

namespace game {

class Analytics {
 public:
  static void LogTapToPlay();
  static void LogEndGameWin(int lvl);
  static void LogEndGameLose(int lvl);
  static void LogEventByName(const std::string& name);
  /// "first_use_joystik", once ever (kept in the player's prefs).
  static void LogFirstLogJoystick();
  /// Events sent so far in this run.
  static int sentCount;
};

}  // namespace game
