/*
 * Converts between calendar dates and seconds counted from 1970, and supplies the current time
 * from the system or from a fixed value. Date arithmetic goes through that count: ToSeconds gets a
 * day number from DaysFromCivil, and FromSeconds turns one back with CivilFromDays. Parse tries
 * three text layouts in turn and returns only dates that pass IsValid. The Clock methods share the
 * fixed flag, which decides what Now returns.
 */
#include "engine/core/clock.h"

#include <cstdio>
#include <ctime>

namespace engine {
namespace {
bool fixed = false;
DateTime fixedTime;

// Days from civil, after the well-known proleptic Gregorian algorithm.
int64_t DaysFromCivil(int y, unsigned m, unsigned d) {
  // Years start in March here, so a leap day falls last. 1970-01-01 counts as year 1969, which is
  // era 4 and day 135080 of it: 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The last term matters only on an era's final day: for doe 146096 the division is 145999 / 365
  // = 399, where 146000 / 365 would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}
int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return days[m - 1];
}
}  // namespace

int64_t DateTime::ToSeconds() const {
  return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + hour * 3600 +
         minute * 60 + second;
}

DateTime DateTime::FromSeconds(int64_t secs) {
  // Rounds down for negative input so that rem stays within 0 to 86399: -1 gives day -1 and the
  // time 23:59:59.
  int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
  int64_t rem = secs - days * 86400;
  DateTime t;
  CivilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rem / 3600);
  t.minute = static_cast<int>(rem % 3600 / 60);
  t.second = static_cast<int>(rem % 60);
  return t;
}

int DateTime::DayOfWeek() const {
  int64_t z = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  // Day 0 was a Thursday, hence the 4. The second form avoids a negative result for earlier days:
  // -5 gives 6, a Saturday.
  return static_cast<int>(z >= -4 ? (z + 4) % 7 : (z + 5) % 7 + 6);
}

bool DateTime::IsValid() const {
  // The month is tested first because DaysInMonth indexes its table with it unchecked.
  return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month) && hour >= 0 && hour < 24 &&
         minute >= 0 && minute < 60 && second >= 0 && second < 60 && year >= 1 && year <= 9999;
}

std::string DateTime::ToString() const {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
  return buf;
}

std::optional<DateTime> DateTime::Parse(const std::string& text) {
  DateTime t;
  char sep = 0;
  int n = 0;
  // The %n is not counted in the result of 7; comparing its value with the size rejects trailing
  // text.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &t.year, &t.month, &t.day, &sep, &t.hour, &t.minute,
                  &t.second, &n) == 7 &&
      (sep == ' ' || sep == 'T') && static_cast<size_t>(n) == text.size()) {
    if (t.IsValid()) return t;
    return std::nullopt;
  }
  // A failed attempt may have filled some fields, so each layout starts from the defaults.
  t = DateTime{};
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &t.year, &t.month, &t.day, &n) == 3 &&
      static_cast<size_t>(n) == text.size()) {
    if (t.IsValid()) return t;
    return std::nullopt;
  }
  t = DateTime{};
  char ampm[3] = {0, 0, 0};
  int end6 = -1, end7 = -1;
  int got = std::sscanf(text.c_str(), "%2d/%2d/%4d %2d:%2d:%2d%n %2s%n", &t.month, &t.day, &t.year, &t.hour, &t.minute,
                        &t.second, &end6, ampm, &end7);
  // The whole text must be used: nothing may trail the seconds or the AM/PM mark.
  size_t used = static_cast<size_t>(got == 7 ? end7 : end6);
  if (got >= 6 && used == text.size()) {
    if (got == 7) {
      std::string ap(ampm);
      if (ap != "AM" && ap != "PM") return std::nullopt;
      if (t.hour < 1 || t.hour > 12) return std::nullopt;
      // 12 AM becomes hour 0, 12 PM stays 12 and 3 PM becomes 15.
      if (ap == "AM" && t.hour == 12) t.hour = 0;
      if (ap == "PM" && t.hour != 12) t.hour += 12;
    }
    if (t.IsValid()) return t;
  }
  return std::nullopt;
}

DateTime Clock::Now() {
  if (fixed) return fixedTime;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

void Clock::SetFixed(const DateTime& t) {
  fixed = true;
  fixedTime = t;
}

void Clock::Advance(int64_t seconds) {
  // Pins a running clock to the present first, so after this call time stands still until it is
  // advanced, set again or returned to the system.
  if (!fixed) SetFixed(Now());
  fixedTime = fixedTime.AddSeconds(seconds);
}

void Clock::UseSystem() { fixed = false; }
bool Clock::IsFixed() { return fixed; }

}  // namespace engine
