/*
 * Builds display texts for times and video placements, and decides whether a stored time stamp
 * belongs to an earlier day.
 */
#include "game/foundation/helper.h"

#include "engine/core/clock.h"

namespace game {
namespace {

std::string TwoDigits(int v) { return v < 10 ? "0" + std::to_string(v) : std::to_string(v); }

std::string FormatPair(int first, int second, bool isSpaceSpecial, const char* firstUnit, const char* secondUnit) {
  if (isSpaceSpecial) return TwoDigits(first) + firstUnit + " " + TwoDigits(second) + secondUnit;
  return TwoDigits(first) + ":" + TwoDigits(second);
}

}  // namespace

std::string Helper::VideoRewardUpgrade(std::string_view stat) {
  std::string out = video_reward_upgrade;
  // Relies on the template containing "{0}": a failed find would give npos, and replace would
  // throw std::out_of_range.
  out.replace(out.find("{0}"), 3, stat);
  return out;
}

std::string Helper::FormatTime(int minute, int second, bool isSpaceSpecial) {
  return FormatPair(minute, second, isSpaceSpecial, "M", "S");
}

std::string Helper::FormatTimeIgnorSecond(int hour, int minute, bool isSpaceSpecial) {
  return FormatPair(hour, minute, isSpaceSpecial, "H", "M");
}

bool Helper::CheckNewDay(const std::string& stringTimeCheck, bool /*isUnbiasedTime*/) {
  if (stringTimeCheck.empty()) return true;
  const auto stamp = engine::DateTime::Parse(stringTimeCheck);
  if (!stamp || !stamp->IsValid()) return true;
  // The calendar day counts, not 24 elapsed hours: a stamp of 23:50 on the 4th is outdated from
  // 00:00 on the 5th, ten minutes later.
  const engine::DateTime nextMidnight = stamp->Date().AddDays(1);
  return engine::Clock::Now().ToSeconds() >= nextMidnight.ToSeconds();
}

}  // namespace game
