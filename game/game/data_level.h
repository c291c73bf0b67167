#pragma once
// The player's level progress, persisted as JSON under "DataLevel".
#include <cstdint>
#include <string>

#include "game/game/game_types.h"

namespace game {

struct DataLevel {
  int32_t level = 1;                        ///< 1-based number of the level within its kind [Limit: >= 1]
  LevelType levelType = LevelType::Tutorial;  ///< kind of the current level
  int32_t levelCountToBonus = -1;           ///< normal levels to win before the next bonus; -1 = never completed
  int32_t bonusStepInterstitialIndex = -1;  ///< index into the game manager's bonusStepInterstitial list
  int32_t bonusLevelIndex = 0;              ///< number of the last bonus level played [Limit: >= 0]
  int32_t displayLevel = 1;                 ///< level number shown to the player; counts every win [Limit: >= 1]
  bool isKeyCollected = false;              ///< the key of the current level was already collected

  /// The stored JSON members, in this order.
  template <class V>
  void Fields(V& v) {
    v("level", level);
    v("levelType", levelType);
    v("levelCountToBonus", levelCountToBonus);
    v("bonusStepInterstitialIndex", bonusStepInterstitialIndex);
    v("bonusLevelIndex", bonusLevelIndex);
    v("displayLevel", displayLevel);
    v("isKeyCollected", isKeyCollected);
  }

  /// Highest level number shown; far past any player, and far from overflowing the counters.
  static constexpr int32_t MAX_DISPLAY_LEVEL = 100000000;
  /// Highest stored counter or index (levelCountToBonus, bonusStepInterstitialIndex, bonusLevelIndex).
  static constexpr int32_t MAX_COUNTER = 1000000;

  /// False when a stored record holds values the game cannot run with (an unknown level kind,
  /// a level or display level below 1, counters out of their range).
  bool IsValid() const { return Problem().empty(); }
  /// Why the record cannot be run with; empty when it can.
  std::string Problem() const;

  bool operator==(const DataLevel&) const = default;
};

}  // namespace game
