/*
 * Checks a stored progress record and describes the first value that is out of range, or returns
 * an empty string when the record is usable.
 */
#include "game/game/data_level.h"

namespace game {

std::string DataLevel::Problem() const {
  auto outside = [](const char* name, int32_t v, int32_t lo, int32_t hi) {
    // Both bounds are inclusive: level 0 gives "level 0 is outside [1, 1000000]", while 1 gives an
    // empty string.
    return v < lo || v > hi ? std::string(name) + " " + std::to_string(v) + " is outside [" + std::to_string(lo) + ", " +
                                  std::to_string(hi) + "]"
                            : std::string();
  };
  // The kind is tested first, so a bad kind is reported even when counters are wrong too.
  if (!game::IsValid(levelType)) return "levelType " + std::to_string(static_cast<int>(levelType)) + " is out of range";
  // The level's upper bound depends on the build; the game manager checks it.
  for (std::string why : {outside("level", level, 1, MAX_COUNTER), outside("displayLevel", displayLevel, 1, MAX_DISPLAY_LEVEL),
                          outside("levelCountToBonus", levelCountToBonus, -MAX_COUNTER, MAX_COUNTER),
                          outside("bonusStepInterstitialIndex", bonusStepInterstitialIndex, -1, MAX_COUNTER),
                          outside("bonusLevelIndex", bonusLevelIndex, 0, MAX_COUNTER)})
    if (!why.empty()) return why;
  return "";
}

}  // namespace game
