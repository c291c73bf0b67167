#pragma once
// Local wall-clock time for game rules (daily gift, wheel timers). Tests and the headless
// runner may set it, so nothing in game logic reads the system clock directly.
#include <cstdint>
#include <optional>
#include <string>

namespace engine {

/// A local date-time without time zone, to the second.
struct DateTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  auto operator<=>(const DateTime&) const = default;
  /// Seconds since 1970-01-01 00:00:00 of this local calendar value (no zone applied).
  int64_t ToSeconds() const;
  static DateTime FromSeconds(int64_t secs);
  DateTime Date() const { return {year, month, day, 0, 0, 0}; }
  DateTime AddSeconds(int64_t s) const { return FromSeconds(ToSeconds() + s); }
  DateTime AddDays(int d) const { return AddSeconds(int64_t{d} * 86400); }
  int DayOfWeek() const;  ///< 0 = Sunday.
  /// "yyyy-MM-dd HH:mm:ss".
  std::string ToString() const;
  /// Parses "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd" and "M/d/yyyy h:mm:ss [AM|PM]".
  static std::optional<DateTime> Parse(const std::string& text);
  bool IsValid() const;
};

class Clock {
 public:
  /// The current local time: the system's, or the fixed one a test set.
  static DateTime Now();
  static void SetFixed(const DateTime& t);
  static void Advance(int64_t seconds);
  static void UseSystem();
  static bool IsFixed();
};

}  // namespace engine
