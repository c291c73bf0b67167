/*
 * Computes a linear difficulty curve clamped at its limit: value 10, step -2 and limit 5 give 6 at
 * level 3 and 5 from level 4.
 */
#include "game/game/level_difficulty.h"

#include <algorithm>

namespace game {

std::function<int()> LevelStats::currentDifficultyLevel = [] { return 1; };

float LevelStats::GetValue() const { return GetValue(currentDifficultyLevel ? currentDifficultyLevel() : 1); }

float LevelStats::GetValue(int level) const {
  level = std::max(level, 1);
  float a = value + increasingValue * static_cast<float>(level - 1);
  return increasingValue < 0 ? std::max(a, maxValue) : std::min(a, maxValue);
}

}  // namespace game
