#pragma once

// The program's one date parser: every place that reads a date from text calls it, so whatever
// it accepts reads the same everywhere.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

// A calendar date and time of day in local time.
struct DateTimeValue {
  int year = 0;
  int month = 0;  // 1 .. 12
  int day = 0;    // 1 .. 31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Reads a date in any letter case, blanks around it allowed:
//   RFC 822 and its relatives  [weekday[,]] 2 Dec 2004 [10:20[:30]] [zone]   or  Dec 2, 2004 ...
//   numeric                    2004/12/02 [18:20[:30]]   2004-12-02[T10:20:30[.123]][zone]
// A two-digit year below 50 is in the 2000s, else in the 1900s; a time may carry AM or PM.
// Zones: UT, UTC, GMT and Z; RFC 822's EST/EDT, CST/CDT, MST/MDT and PST/PDT; the one-letter
// military zones, read as -0000 (UTC, as RFC 1123 advises, since their signs were given the
// wrong way round); numeric offsets such as +0800, +08:00 or -5. The value is then converted
// from that zone to local time at that date. Any other zone name is accepted and the time taken
// as written. Without a zone the time is local, or UTC when `utcWithoutZone`.
bool ParseDateTime(std::string_view text, DateTimeValue& value, bool utcWithoutZone = false);

// The same reading as a moment: seconds since 1970-01-01 UTC.
bool ParseDateTimeSeconds(std::string_view text, int64_t& seconds, bool utcWithoutZone = false);

// The value as "%Y/%m/%d %H:%M".
std::string FormatDisplayTime(const DateTimeValue& value);

// The local time of `when`.
DateTimeValue LocalDateTime(std::time_t when);
