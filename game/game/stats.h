#pragma once
// The player's stat-upgrade levels, persisted as JSON under "Stats".
#include <cstdint>
#include <string>

namespace game {

class Stats {
 public:
  enum class Type : int32_t { Speed = 0, AtkSpeed = 1, Size = 2 };

  static constexpr float SpeedIncreasePerLevel = 0.075f;      ///< speed added per level, units/s
  static constexpr float AtkSpeedIncreasePerLevel = 0.0025f;  ///< attack-animation rate added per level
  static constexpr float SizeIncreasePerLevel = 0.01f;        ///< scale added per level (no longer used)

  static constexpr int32_t MAX_LEVEL = 1000;  ///< highest stored upgrade level; past it a bonus breaks play

  int32_t speed = 0;     ///< speed upgrade level [Limit: >= 0]
  int32_t atkSpeed = 0;  ///< attack-speed upgrade level [Limit: >= 0]
  int32_t size = 0;      ///< size upgrade level (no longer upgraded) [Limit: >= 0]

  /// The level of a stat. Throws std::out_of_range for a type outside Type.
  int GetStat(Type type) const;
  /// The bonus a stat gives at its level. Throws std::out_of_range for a type outside Type.
  float GetValue(Type type) const;
  /// Raises Speed or AtkSpeed by one level and saves. Size and unknown types log an error
  /// and change nothing (upgrades come from buttons, which must not bring the game down).
  void Upgrade(Type type);
  /// Writes the record through PlayerDataManager::SetStats.
  void Save() const;

  template <class V>
  void Fields(V& v) {
    v("speed", speed);
    v("atkSpeed", atkSpeed);
    v("size", size);
  }

  /// Why a stored record cannot be played with (a level below 0 or past MAX_LEVEL); empty when it can.
  std::string Problem() const;

  bool operator==(const Stats&) const = default;
};

}  // namespace game
