/*
 * Converts between a clock time and local calendar parts that are stored as JSON. Both directions
 * use the current time zone, so parts saved in one zone and read in another name a different
 * instant.
 */
#include "game/player_data/serialize_date_time.h"

#include <ctime>

#include "engine/storage/json_utility.h"

namespace game {

SerializeDateTime::SerializeDateTime(DateTime time) {
  // Floor rounds towards the past, so half a second before 1970 becomes -1, not 0.
  std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
  std::tm parts{};
  localtime_r(&t, &parts);
  day = parts.tm_mday;
  month = parts.tm_mon + 1;
  year = parts.tm_year + 1900;
  second = parts.tm_sec;
  minute = parts.tm_min;
  hour = parts.tm_hour;
}

std::optional<SerializeDateTime::DateTime> SerializeDateTime::ToDatetime() const {
  using namespace std::chrono;
  if (year < 1 || year > 9999 || month < 1 || month > 12 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59)
    return std::nullopt;
  year_month_day ymd{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                     std::chrono::day(static_cast<unsigned>(day < 1 ? 0 : day))};
  // Rejects days such as 31 April, which mktime would silently turn into 1 May. A day below 1 was
  // passed as 0 above, since a negative one could wrap to a valid number.
  if (!ymd.ok()) return std::nullopt;
  std::tm parts{};
  parts.tm_mday = day;
  parts.tm_mon = month - 1;
  parts.tm_year = year - 1900;
  parts.tm_sec = second;
  parts.tm_min = minute;
  parts.tm_hour = hour;
  parts.tm_isdst = -1;  // let the library decide whether summer time applied then
  std::time_t t = std::mktime(&parts);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return system_clock::from_time_t(t);
}

std::string SerializeDateTime::ToString() const { return engine::JsonUtility::ToJson(*this); }

}  // namespace game
