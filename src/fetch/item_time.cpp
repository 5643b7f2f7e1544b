#include "item_time.h"

#include <cstdio>

#include "fetch/date_time.h"
#include "platform/text.h"

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Deletes `word` wherever it stands as a word of its own: "EST" goes from "10:20 EST" but stays
// in "YESTERDAY".
void DeleteWord(std::string& text, const std::string& word) {
  // Most dates hold none of the words: a plain byte search rules them out cheaply (FindText,
  // which steps over multibyte characters, can only find less).
  if (text.find(word) == std::string::npos) return;
  size_t from = 0;
  for (size_t at = FindText(text, word); at != std::string::npos; at = FindText(text, word, from)) {
    const size_t end = at + word.size();
    const bool alone =
        (at == 0 || !IsAsciiLetter(text[at - 1]) || !IsCharBoundary(text, at - 1)) &&
        (end == text.size() || !IsAsciiLetter(text[end]) || !IsAsciiLetter(word.back()));
    if (alone) {
      text.erase(at, word.size());
      from = at;
    } else {
      from = end;
    }
  }
}

}  // namespace

std::string FormatItemTime(const std::string& text) {
  std::string cleaned = AsciiToUpper(text);
  const bool isGmt = FindText(cleaned, "GMT") != std::string::npos;
  // PST and EST go without a shift: such dates show the clock time as written.
  static const char* const kDeleted[] = {"GMT",  "PST",  "EST",  "MON,", "TUE,",
                                         "WED,", "THU,", "FRI,", "SAT,", "SUN,"};
  for (const char* word : kDeleted)
    DeleteWord(cleaned, word);
  DateTimeValue value;
  if (!ParseDateTime(cleaned, value, isGmt)) return cleaned;
  return FormatDisplayTime(value);
}

std::string FormatParseTime(std::time_t when) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm tm{};
  localtime_r(&when, &tm);
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%s, %02d %s %04d %02d:%02d:%02d", kDays[tm.tm_wday],
                tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                tm.tm_sec);
  return buffer;
}
