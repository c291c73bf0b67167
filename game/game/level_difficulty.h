#pragma once
// Difficulty curves: a value that changes by a fixed step per difficulty level up to a limit.
#include <functional>

namespace game {

class LevelStats {
 public:
  /// The current difficulty level used by GetValue(). The game manager sets it to
  /// DataLevel.displayLevel − TotalTutorialLevels; until then (and when empty) it is 1.
  static std::function<int()> currentDifficultyLevel;

  float value = 0;            ///< value at difficulty level 1
  float increasingValue = 0;  ///< change per difficulty level; may be negative
  float maxValue = 0;         ///< limit: upper bound when increasingValue >= 0, lower bound when negative

  /// The value at the current difficulty level.
  float GetValue() const;
  /// The value at `level`; levels below 1 count as 1.
  float GetValue(int level) const;

  template <class V>
  void Fields(V& v) {
    v("value", value);
    v("increasingValue", increasingValue);
    v("maxValue", maxValue);
  }
};

/// The difficulty of a side (human or monster players); a level may override both.
class LevelDifficulty {
 public:
  LevelStats weaponSpawnTime;  ///< seconds from the level start to the appearance of weapon pickers
  LevelStats aiSpeed;          ///< addition to characters' movement speed, units/s

  float WeaponSpawnTime() const { return weaponSpawnTime.GetValue(); }
  float AISpeed() const { return aiSpeed.GetValue(); }

  template <class V>
  void Fields(V& v) {
    v("weaponSpawnTime", weaponSpawnTime);
    v("aiSpeed", aiSpeed);
  }
};

}  // namespace game
