/*
 * Runs the daily gift cycle from a count of gifts taken and the time of each, stored as JSON in
 * PlayerPrefs. Read loads the record, IsAvailable decides, and Open stamps and saves. Open makes
 * no check of its own, so call IsAvailable first: it also sets the count back to 0 when a cycle
 * has run out, and Open picks the stamp to write by that count. The reset stays in memory until
 * something saves.
 */
#include "game/player_data/daily_gift.h"

#include <algorithm>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/storage/json_utility.h"
#include "engine/storage/player_prefs.h"

namespace game {

namespace {
SerializeDateTime Stamp(const engine::DateTime& t) {
  SerializeDateTime s;
  s.year = t.year, s.month = t.month, s.day = t.day, s.hour = t.hour, s.minute = t.minute, s.second = t.second;
  return s;
}
}  // namespace

DailyGift DailyGift::Read() {
  std::string text = engine::PlayerPrefs::GetString(KEY, "");
  if (text.size() <= 2) return {};
  std::string error;
  auto gift = engine::JsonUtility::FromJson<DailyGift>(text, &error);
  if (!gift) {
    engine::Log::Warning(std::string("DailyGift: stored \"") + KEY + "\" is unreadable (" + error +
                         "); starting a fresh cycle");
    return {};
  }
  if (gift->OpenTime < 0 || gift->OpenTime > 3) {
    engine::Log::Warning(std::string("DailyGift: stored \"") + KEY + "\" counts " + std::to_string(gift->OpenTime) +
                         " gifts (0..3); starting a fresh cycle");
    return {};
  }
  return *gift;
}

int64_t DailyGift::SecondsSince(const SerializeDateTime& s) {
  engine::DateTime t{s.year, s.month, s.day, s.hour, s.minute, s.second};
  if (!t.IsValid()) return CYCLE;
  return engine::Clock::Now().ToSeconds() - t.ToSeconds();
}

bool DailyGift::IsAvailable() {
  switch (OpenTime) {
    case 0: return true;
    case 1:
      // The cycle is tested before the wait, since a finished cycle satisfies both. A first gift
      // 400 s old allows the second; one 90000 s old starts again at the first.
      if (SecondsSince(firstOpen) >= CYCLE) {
        OpenTime = 0;
        return true;
      }
      return SecondsSince(firstOpen) >= SECOND_GIFT_WAIT;
    case 2:
      if (SecondsSince(secondOpen) >= CYCLE) {
        OpenTime = 0;
        return true;
      }
      return SecondsSince(secondOpen) >= THIRD_GIFT_WAIT;
    default:
      // The cycle runs from the second gift, so the wait after the third counts from there.
      if (SecondsSince(secondOpen) >= CYCLE) {
        OpenTime = 0;
        return true;
      }
      return false;
  }
}

void DailyGift::Open() {
  SerializeDateTime now = Stamp(engine::Clock::Now());
  // The stamp is chosen by the count before it is raised.
  if (OpenTime == 0) firstOpen = now;
  else if (OpenTime == 1) secondOpen = now;
  else if (OpenTime == 2) thirdOpen = now;
  OpenTime = std::min(OpenTime + 1, 3);
  Save();
}

int DailyGift::TimeToNextOpen() const {
  int64_t left = 0;
  switch (OpenTime) {
    case 0: return 0;
    case 1: left = SECOND_GIFT_WAIT - SecondsSince(firstOpen); break;
    // A second gift taken 200 s ago leaves 400.
    case 2: left = THIRD_GIFT_WAIT - SecondsSince(secondOpen); break;
    default: left = CYCLE - SecondsSince(secondOpen); break;
  }
  // A clock set far back can make the wait larger than an int holds, so it is clamped before the
  // cast.
  return static_cast<int>(std::clamp<int64_t>(left, 0, 1000000000));
}

void DailyGift::Save() const { engine::PlayerPrefs::SetString(KEY, engine::JsonUtility::ToJson(*this)); }

// Shows the two largest units and cuts off the rest: 3725 gives "1h 2m". Negative input reads
// "0s".
std::string DailyGift::TimerText(int t) {
  if (t >= 3600) return std::to_string(t / 3600) + "h " + std::to_string(t % 3600 / 60) + "m";
  if (t >= 60) return std::to_string(t / 60) + "m " + std::to_string(t % 60) + "s";
  return std::to_string(std::max(t, 0)) + "s";
}

}  // namespace game
