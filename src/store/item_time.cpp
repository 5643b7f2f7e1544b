/*
 * Turns stored date texts into what is shown and what is sorted by, and writes the date text for
 * undated items. A text that does not parse is never an error: display falls back to the text
 * itself, sorting to the fetch time.
 */
#include "item_time.h"

#include <cstdio>

#include "store/date_time.h"

std::string FormatItemTime(const std::string& text) {
  DateTimeValue value;
  const bool read = ParseDateTime(text, value);
  return FormatItemTime(text, read, value);
}

std::string FormatItemTime(std::string_view text, bool read, const DateTimeValue& value) {
  return read ? FormatDisplayTime(value) : std::string(text);
}

int64_t ItemTime(const RssItem& item) {
  int64_t seconds = 0;
  if (ParseDateTimeSeconds(item.m_strPubDate, seconds)) return seconds;
  return item.m_tFetched;
}

std::string FormatParseTime(std::time_t when) {
  // English names come from these tables, so the process's locale cannot change the stored text.
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm tm{};
  localtime_r(&when, &tm);
  char buffer[64];
  // tm_year counts from 1900 and tm_mon from 0: 104 and 11 give "Dec 2004".
  std::snprintf(buffer, sizeof(buffer), "%s, %02d %s %04d %02d:%02d:%02d", kDays[tm.tm_wday],
                tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                tm.tm_sec);
  return buffer;
}
