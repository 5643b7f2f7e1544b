#pragma once

// Days as the search compares them: a local calendar day held as the 32-bit time value of its
// local midnight, with the daylight-saving state of that date.

#include <ctime>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>

#include "store/date_time.h"

// A calendar date (year, month 1 .. 12, day 1 .. 31).
struct CalendarDay {
  int year = 0;
  int month = 0;
  int day = 0;
};

// The day of an item whose date cannot be read or held: before every day.
inline constexpr std::time_t kNoDay = std::numeric_limits<std::time_t>::min();

// The time value of the local midnight that starts the day. False for a date that does not
// exist or cannot be held in 32 bits (before 1970, after January 2038).
bool LocalDayValue(const CalendarDay& day, std::time_t& value);

// LocalDayValue of the dates already asked for. The time-zone rules are consulted once a day
// instead of once an item (each consultation checks the zone file on disk); keep one only for
// the length of one search, so a change of zone is seen by the next.
class DayValueCache {
 public:
  bool Get(const CalendarDay& day, std::time_t& value);

 private:
  std::unordered_map<int, std::pair<bool, std::time_t>> m_values;  // by yyyymmdd
};

// The day of an item's stored publication date: its display form (FormatItemTime) read back with
// the date parser, taken at local midnight; kNoDay when either step fails.
std::time_t ItemDay(const std::string& pubDate);
// The same from the display form already made, with the day values of this search.
std::time_t DisplayDay(const std::string& displayTime, DayValueCache& cache);
// The same from the stored date as ParseDateTime read it (`read`: whether it did), without making
// and reading back the display form: a display form reads back as the day it shows, and a text
// that does not read is shown as written and so does not read the second time either.
std::time_t ParsedDay(bool read, const DateTimeValue& value, DayValueCache& cache);
