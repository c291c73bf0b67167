#pragma once
// A date-time as JSON-friendly parts (local civil time), e.g. for the daily gift.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace game {

struct SerializeDateTime {
  using DateTime = std::chrono::system_clock::time_point;

  int32_t day = 1;     ///< [Limit: 1..31, within the month]
  int32_t month = 1;   ///< [Limit: 1..12]
  int32_t year = 1970; ///< [Limit: 1..9999]
  int32_t second = 0;  ///< [Limit: 0..59]
  int32_t minute = 0;  ///< [Limit: 0..59]
  int32_t hour = 0;    ///< [Limit: 0..23]

  SerializeDateTime() = default;
  /// Copies the local-time parts of `time` (the fraction of a second is dropped).
  explicit SerializeDateTime(DateTime time);

  /// The date-time the parts describe, or nothing when a part is out of range (a stored
  /// record that was edited or damaged).
  std::optional<DateTime> ToDatetime() const;
  /// The JSON text of the parts.
  std::string ToString() const;

  template <class V>
  void Fields(V& v) {
    v("day", day);
    v("month", month);
    v("year", year);
    v("second", second);
    v("minute", minute);
    v("hour", hour);
  }

  bool operator==(const SerializeDateTime&) const = default;
};

}  // namespace game
