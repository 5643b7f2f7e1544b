/*
 * Turns calendar dates into the time value of their local midnight and remembers the answers per
 * date. The item functions feed one another: ItemDay formats the stored date, DisplayDay parses
 * that text, and ParsedDay asks the cache, with a failed parse or lookup ending as kNoDay.
 */
#include "search_day.h"

#include <cstdint>

#include "store/date_time.h"
#include "store/item_time.h"

bool LocalDayValue(const CalendarDay& day, std::time_t& value) {
  if (day.month < 1 || day.month > 12 || day.day < 1 || day.day > 31) return false;
  std::tm tm{};
  tm.tm_year = day.year - 1900;
  tm.tm_mon = day.month - 1;
  tm.tm_mday = day.day;
  tm.tm_isdst = -1;  // the zone's rule for that date decides
  // mktime normalises tm in place, and the comparison below depends on that.
  const std::time_t midnight = std::mktime(&tm);
  // mktime rolls 31 April over into May: such a date does not exist.
  if (midnight == static_cast<std::time_t>(-1) || tm.tm_year != day.year - 1900 ||
      tm.tm_mon != day.month - 1 || tm.tm_mday != day.day)
    return false;
  if (midnight < 0 || midnight > INT32_MAX) return false;
  value = midnight;
  return true;
}

bool DayValueCache::Get(const CalendarDay& day, std::time_t& value) {
  // Packed in decimal, 5 March 2024 gives (2024 * 100 + 3) * 100 + 5 = 20240305.
  const int key = (day.year * 100 + day.month) * 100 + day.day;
  const auto found = m_values.find(key);
  if (found != m_values.end()) {
    value = found->second.second;
    return found->second.first;
  }
  std::time_t computed = 0;
  const bool ok = LocalDayValue(day, computed);
  // Failures are stored too, so a date without a value is computed only once.
  m_values.emplace(key, std::make_pair(ok, computed));
  value = computed;
  return ok;
}

std::time_t ItemDay(const std::string& pubDate) {
  DayValueCache cache;
  return DisplayDay(FormatItemTime(pubDate), cache);
}

std::time_t DisplayDay(const std::string& displayTime, DayValueCache& cache) {
  DateTimeValue parsed;
  const bool read = ParseDateTime(displayTime, parsed);
  return ParsedDay(read, parsed, cache);
}

std::time_t ParsedDay(bool read, const DateTimeValue& value, DayValueCache& cache) {
  if (!read) return kNoDay;
  std::time_t day = 0;
  return cache.Get({value.year, value.month, value.day}, day) ? day : kNoDay;
}
