#pragma once
// The lobby's daily gift: up to three coin gifts a cycle (at once, 5 minutes later, 10 minutes
// after that); a new cycle starts 24 hours after the second gift, or after the first when the
// second was never taken. Kept as JSON under "DailyGift"; every rule reads engine::Clock.
#include <cstdint>
#include <string>

#include "game/player_data/serialize_date_time.h"

namespace game {

class DailyGift {
 public:
  static constexpr const char* KEY = "DailyGift";
  static constexpr int64_t SECOND_GIFT_WAIT = 300;
  static constexpr int64_t THIRD_GIFT_WAIT = 600;
  static constexpr int64_t CYCLE = 86400;

  SerializeDateTime firstOpen, secondOpen, thirdOpen;
  int32_t OpenTime = 0;  ///< gifts taken in the current cycle [Limit: 0..3]

  /// The stored record. A text of 2 characters or fewer is a fresh record; an unreadable one,
  /// or one with a count outside 0..3, is logged and read as fresh (the stored text stays
  /// until the next gift is saved).
  static DailyGift Read();
  /// Whether a gift can be taken now; restarts the cycle when it has run out.
  bool IsAvailable();
  /// Takes the gift: stamps the current time in the next record and saves.
  void Open();
  /// Seconds until the next gift, 0 when one is there, clamped to [0, 1000000000].
  int TimeToNextOpen() const;
  void Save() const;
  /// The lobby button's wait: "1h 2m", "2m 5s" or "59s".
  static std::string TimerText(int seconds);

  template <class V>
  void Fields(V& v) {
    v("firstOpen", firstOpen);
    v("secondOpen", secondOpen);
    v("thirdOpen", thirdOpen);
    v("OpenTime", OpenTime);
  }

 private:
  /// Seconds from `stamp` to now; a damaged stamp reads as a cycle ago, so it never blocks a gift.
  static int64_t SecondsSince(const SerializeDateTime& stamp);
};

}  // namespace game
