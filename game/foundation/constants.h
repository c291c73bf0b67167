#pragma once
// Named gameplay constants shared across subsystems.

namespace game {

struct Constants {
  static constexpr const char* MAIN_JOINSTICK = "Movement";  ///< name of the on-screen movement joystick
  static constexpr int GOLD_WIN = 100;                       ///< coins offered on the win screen
  static constexpr float REVIVE_CHOOSING_TIME = 10.0f;       ///< seconds of the revive offer's countdown
  static constexpr float OVERSPEED_THRESHOLD = 8.0f;         ///< speed level at or above which a character over-speeds
  static constexpr float TIME_PRODUCE_SMOKE_WHEN_MOVING = 2.0f;  ///< seconds between smoke puffs while moving
};

}  // namespace game
