#include "search_day.h"

#include <cstdint>

#include "fetch/date_time.h"
#include "fetch/item_time.h"

bool LocalDayValue(const CalendarDay& day, std::time_t& value) {
  if (day.month < 1 || day.month > 12 || day.day < 1 || day.day > 31) return false;
  std::tm tm{};
  tm.tm_year = day.year - 1900;
  tm.tm_mon = day.month - 1;
  tm.tm_mday = day.day;
  tm.tm_isdst = -1;  // the zone's rule for that date decides
  const std::time_t midnight = std::mktime(&tm);
  // mktime rolls 31 April over into May: such a date does not exist.
  if (midnight == static_cast<std::time_t>(-1) || tm.tm_year != day.year - 1900 ||
      tm.tm_mon != day.month - 1 || tm.tm_mday != day.day)
    return false;
  if (midnight < 0 || midnight > INT32_MAX) return false;
  value = midnight;
  return true;
}

std::time_t ItemDay(const std::string& pubDate) {
  DateTimeValue parsed;
  if (!ParseDateTime(FormatItemTime(pubDate), parsed)) return kNoDay;
  std::time_t value = 0;
  if (!LocalDayValue({parsed.year, parsed.month, parsed.day}, value)) return kNoDay;
  return value;
}
