/*
 * Turns the player's stored upgrade levels into bonuses and raises them one step at a time.
 * Reading a stat switches on its type and throws for a value outside the enum, whereas an upgrade
 * only logs, so a miswired button leaves the record as it was. A successful upgrade changes the
 * level in memory first and then hands the whole record to PlayerDataManager.
 */
#include "game/game/stats.h"

#include <stdexcept>
#include <utility>
#include <string>

#include "engine/core/log.h"
#include "game/player_data/player_data_manager.h"

namespace game {
namespace {
[[noreturn]] void ThrowType(const char* where, Stats::Type type) {
  throw std::out_of_range(std::string(where) + ": type " + std::to_string(static_cast<int>(type)) +
                          " is out of range");
}
}  // namespace

int Stats::GetStat(Type type) const {
  switch (type) {
    case Type::Speed: return speed;
    case Type::AtkSpeed: return atkSpeed;
    case Type::Size: return size;
  }
  ThrowType("Stats.GetStat", type);
}

float Stats::GetValue(Type type) const {
  switch (type) {
    // Linear from zero: level 4 gives 0.075 * 4 = 0.3 units/s.
    case Type::Speed: return SpeedIncreasePerLevel * static_cast<float>(speed);
    case Type::AtkSpeed: return AtkSpeedIncreasePerLevel * static_cast<float>(atkSpeed);
    case Type::Size: return SizeIncreasePerLevel * static_cast<float>(size);
  }
  ThrowType("Stats.GetValue", type);
}

void Stats::Upgrade(Type type) {
  switch (type) {
    case Type::Speed:
      ++speed;
      Save();
      return;
    case Type::AtkSpeed:
      ++atkSpeed;
      Save();
      return;
    case Type::Size:
      engine::Log::Error("Size is not being used anymore. Please remove it!");
      return;
  }
  engine::Log::Error("Stats.Upgrade: type " + std::to_string(static_cast<int>(type)) + " is out of range");
}

std::string Stats::Problem() const {
  const std::pair<const char*, int32_t> levels[] = {{"speed", speed}, {"atkSpeed", atkSpeed}, {"size", size}};
  // Both 0 and 1000 pass. The first level out of range ends the check, so a record with several
  // names just one.
  for (auto& [name, v] : levels)
    if (v < 0 || v > MAX_LEVEL)
      return std::string(name) + " " + std::to_string(v) + " is outside [0, " + std::to_string(MAX_LEVEL) + "]";
  return "";
}

void Stats::Save() const { PlayerDataManager::SetStats(*this); }

}  // namespace game
