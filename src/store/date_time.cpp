/*
 * Reads dates written in several forms and gives them as local calendar fields or as seconds since
 * 1970. ReadFields upper-cases the text, Tokenize splits it into numbers, words and marks, and
 * DateReader walks these once from left to right: weekday, date, time, zone. The two public
 * parsers then differ only in what they make of the fields and the offset. The tokens are views
 * into the upper-cased string, so that string must stay unchanged until DateReader is done.
 */
#include "date_time.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Token {
  enum Kind { kNumber, kWord, kMark } kind;
  std::string_view text;  // words and marks, in the upper-cased text; numbers have none
  int value = 0;          // numbers
  // The width as written, leading zeros included: it tells a year from a day and "0800" from "08",
  // which the value alone cannot.
  int digits = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// `text` with its ASCII letters in upper case; the tokens point into it.
bool Tokenize(std::string_view text, std::vector<Token>& tokens) {
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (IsBlank(c)) {
      ++i;
    } else if (c == '(') {
      // An RFC 822 comment, such as "+0000 (UTC)", says nothing the date needs.
      const size_t close = text.find(')', i);
      if (close == std::string_view::npos) return false;
      i = close + 1;
    } else if (IsDigit(c)) {
      size_t j = i;
      long long value = 0;
      while (j < text.size() && IsDigit(text[j])) {
        // Only the first nine digits are added up, so a longer run cannot overflow before it is
        // refused below, and what passes fits an int.
        if (j - i < 9) value = value * 10 + (text[j] - '0');
        ++j;
      }
      if (j - i > 9) return false;
      tokens.push_back(
          {Token::kNumber, std::string_view(), static_cast<int>(value), static_cast<int>(j - i)});
      i = j;
    } else if (IsLetter(c)) {
      size_t j = i;
      while (j < text.size() && IsLetter(text[j]))
        ++j;
      tokens.push_back({Token::kWord, text.substr(i, j - i), 0, 0});
      i = j;
    } else if (c == ',' || c == '/' || c == '-' || c == ':' || c == '.' || c == '+') {
      tokens.push_back({Token::kMark, text.substr(i, 1), 0, 0});
      ++i;
    } else {
      // Any other character, bytes outside ASCII included, makes the whole text no date.
      return false;
    }
  }
  return true;
}

// Gives 1 to 12, or 0 for a word that is no month. Only the listed forms match, so "DECEM" gives
// 0.
int MonthFromWord(std::string_view word) {
  // Views, so a comparison looks at the lengths first.
  static constexpr std::string_view kShort[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  static constexpr std::string_view kLong[] = {"JANUARY",   "FEBRUARY", "MARCH",    "APRIL",
                                               "MAY",       "JUNE",     "JULY",     "AUGUST",
                                               "SEPTEMBER", "OCTOBER",  "NOVEMBER", "DECEMBER"};
  for (int m = 0; m < 12; ++m) {
    if (word == kShort[m] || word == kLong[m]) return m + 1;
  }
  return word == "SEPT" ? 9 : 0;
}

bool IsWeekday(std::string_view word) {
  static constexpr std::string_view kNames[] = {
      "MON",       "TUE",      "WED",    "THU",      "FRI",    "SAT",  "SUN",  "MONDAY", "TUESDAY",
      "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY", "TUES", "THUR", "THURS"};
  for (const std::string_view name : kNames) {
    if (word == name) return true;
  }
  return false;
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, as it indexes the table; ReadDate checks that first.
int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, with January and February at the end of the year before, so that
  // a leap day comes last and shifts no other month. For 1970-01-01 y becomes 1969.
  y -= m <= 2;
  // Rounds down for negative years too, so that yoe is always 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Days since 1 March: the fraction yields the month lengths 31, 30, 31 and so on. April is month
  // 1 and gives 155 / 5 = 31; January is month 10 and gives 1532 / 5 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days. For 1970-01-01, era 4 gives 584388 and doe is 135080,
  // together 719468, so the result is 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The zones RFC 822 names, in minutes east of UTC; false for a name it does not give.
bool ZoneOffset(std::string_view name, int& minutes) {
  struct Zone {
    std::string_view name;
    int hours;
  };
  static constexpr Zone kZones[] = {{"UT", 0},   {"UTC", 0},  {"GMT", 0},  {"Z", 0},
                                    {"EST", -5}, {"EDT", -4}, {"CST", -6}, {"CDT", -5},
                                    {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}};
  for (const Zone& zone : kZones) {
    if (name == zone.name) {
      minutes = zone.hours * 60;
      return true;
    }
  }
  // The military letters (all but J) count as -0000: their signs were published reversed.
  if (name.size() == 1 && name[0] != 'J') {
    minutes = 0;
    return true;
  }
  return false;
}

class DateReader {
 public:
  explicit DateReader(const std::vector<Token>& tokens) : t_(tokens) {}

  // Each step moves i_ past what it takes, and a date counts only when no token is left over: "2
  // Dec 2004 10" fails, as the 10 has no colon after it and is neither time nor zone.
  bool Read(DateTimeValue& v, bool& hasZone, int& offsetMinutes) {
    if (IsWord() && IsWeekday(t_[i_].text)) {
      ++i_;
      SkipMark(",");
    }
    if (!ReadDate(v)) return false;
    if (IsWord("T")) ++i_;
    if (IsNumber() && IsMarkAt(i_ + 1, ":") && !ReadTime(v)) return false;
    if (!ReadZone(hasZone, offsetMinutes)) return false;
    return i_ == t_.size();
  }

 private:
  bool IsNumber() const { return i_ < t_.size() && t_[i_].kind == Token::kNumber; }
  bool IsWord() const { return i_ < t_.size() && t_[i_].kind == Token::kWord; }
  bool IsWord(std::string_view w) const { return IsWord() && t_[i_].text == w; }
  bool IsMarkAt(size_t at, std::string_view m) const {
    return at < t_.size() && t_[at].kind == Token::kMark && t_[at].text == m;
  }
  void SkipMark(std::string_view m) {
    if (IsMarkAt(i_, m)) ++i_;
  }
  // Moves on only when the number fits the width, so a failed call leaves both position and value
  // as they were.
  bool TakeNumber(int& value, int minDigits, int maxDigits) {
    if (!IsNumber() || t_[i_].digits < minDigits || t_[i_].digits > maxDigits) return false;
    value = t_[i_++].value;
    return true;
  }

  bool TakeYear(int& year) {
    if (!IsNumber()) return false;
    const int digits = t_[i_].digits;
    if (digits == 2) {
      year = t_[i_++].value;
      // 49 becomes 2049 and 50 becomes 1950.
      year += year < 50 ? 2000 : 1900;
      return true;
    }
    return TakeNumber(year, 4, 4);
  }

  bool ReadDate(DateTimeValue& v) {
    // Four digits in front can only be a year, as a day has at most two; the year-first form is
    // therefore tested before the day-first one.
    if (IsNumber() && t_[i_].digits == 4) {
      // 2004/12/02, 2004-12-02, 2004.12.02: one separator throughout.
      v.year = t_[i_++].value;
      if (i_ >= t_.size() || t_[i_].kind != Token::kMark) return false;
      const std::string_view sep = t_[i_].text;
      if (sep != "/" && sep != "-" && sep != ".") return false;
      ++i_;
      if (!TakeNumber(v.month, 1, 2) || !IsMarkAt(i_, sep)) return false;
      ++i_;
      if (!TakeNumber(v.day, 1, 2)) return false;
    } else if (IsNumber()) {
      // 2 Dec 2004, 2-Dec-2004
      if (!TakeNumber(v.day, 1, 2)) return false;
      SkipMark("-");
      if (!IsWord() || (v.month = MonthFromWord(t_[i_].text)) == 0) return false;
      ++i_;
      SkipMark("-");
      SkipMark(",");
      if (!TakeYear(v.year)) return false;
    } else if (IsWord()) {
      // Dec 2, 2004
      if ((v.month = MonthFromWord(t_[i_].text)) == 0) return false;
      ++i_;
      if (!TakeNumber(v.day, 1, 2)) return false;
      SkipMark(",");
      if (!TakeYear(v.year)) return false;
    } else {
      return false;
    }
    // The order matters: the month's range is settled before DaysInMonth uses it. The year-first
    // form takes any two-digit month, so 2004/13/01 is refused here, as is 29 February 2003.
    return v.year >= 100 && v.year <= 9999 && v.month >= 1 && v.month <= 12 && v.day >= 1 &&
           v.day <= DaysInMonth(v.year, v.month);
  }

  bool ReadTime(DateTimeValue& v) {
    if (!TakeNumber(v.hour, 1, 2)) return false;
    // Skipped without a test, because Read calls this only after seeing the colon.
    ++i_;  // ':'
    if (!TakeNumber(v.minute, 2, 2)) return false;
    if (IsMarkAt(i_, ":")) {
      ++i_;
      if (!TakeNumber(v.second, 2, 2)) return false;
      // A fraction of a second is dropped: "10:00:00.123" reads as 10:00:00.
      if (IsMarkAt(i_, ".") && i_ + 1 < t_.size() && t_[i_ + 1].kind == Token::kNumber) i_ += 2;
    }
    if (IsWord("AM") || IsWord("PM")) {
      if (v.hour < 1 || v.hour > 12) return false;
      // Twelve becomes 0 before PM adds its 12 hours, so 12 AM is 0, 12 PM is 12 and 1 PM is 13.
      if (v.hour == 12) v.hour = 0;
      if (IsWord("PM")) v.hour += 12;
      ++i_;
    }
    return v.hour <= 23 && v.minute <= 59 && v.second <= 59;
  }

  bool ReadZone(bool& hasZone, int& offsetMinutes) {
    hasZone = false;
    offsetMinutes = 0;
    if (IsWord()) {
      const std::string_view name = t_[i_++].text;
      // An unknown name of up to five letters is let through with hasZone false, so the callers
      // treat the date as one without a zone.
      hasZone = ZoneOffset(name, offsetMinutes);
      if (name.size() > 5) return false;
      // "GMT+0800" and the like: the offset that follows decides.
      if (!IsMarkAt(i_, "+") && !IsMarkAt(i_, "-")) return true;
    }
    if (!IsMarkAt(i_, "+") && !IsMarkAt(i_, "-")) return true;
    const int sign = IsMarkAt(i_, "+") ? 1 : -1;
    ++i_;
    int hours = 0;
    int minutes = 0;
    // "+0530" splits into 5 and 30; the other branch takes "+5", "+05" and "+05:30".
    if (IsNumber() && t_[i_].digits == 4) {
      hours = t_[i_].value / 100;
      minutes = t_[i_++].value % 100;
    } else {
      if (!TakeNumber(hours, 1, 2)) return false;
      if (IsMarkAt(i_, ":")) {
        ++i_;
        if (!TakeNumber(minutes, 2, 2)) return false;
      }
    }
    if (hours > 23 || minutes > 59) return false;
    hasZone = true;
    // This replaces a named zone's offset and is not added to it: "EST-0500" gives -300. The sign
    // covers the minutes too, so "-0330" is -210.
    offsetMinutes = sign * (hours * 60 + minutes);
    return true;
  }

  const std::vector<Token>& t_;
  size_t i_ = 0;
};

}  // namespace

namespace {

// The fields as written, and the zone they were written in (none: local time).
bool ReadFields(std::string_view text, DateTimeValue& v, bool& hasZone, int& offsetMinutes) {
  // A date's usual few bytes and tokens go into room kept from one date to the next: a search
  // reads the dates of every stored item, and new room for each would cost more than the
  // reading. A longer text gets room of its own, so no thread keeps much.
  constexpr size_t kKeptRoom = 128;
  thread_local std::string keptUpper;
  thread_local std::vector<Token> keptTokens;
  std::string ownUpper;
  std::vector<Token> ownTokens;
  const bool kept = text.size() <= kKeptRoom;
  std::string& upper = kept ? keptUpper : ownUpper;
  std::vector<Token>& tokens = kept ? keptTokens : ownTokens;
  upper.assign(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // Tokens kept from the date before point into text that has just been overwritten, so they go
  // before anything reads them.
  tokens.clear();
  if (!Tokenize(upper, tokens) || tokens.empty()) return false;
  hasZone = false;
  offsetMinutes = 0;
  return DateReader(tokens).Read(v, hasZone, offsetMinutes);
}

// The offset is taken away because it counts east of UTC: 1970-01-01 09:00 at +0900 is 32400 - 540
// * 60 = 0.
int64_t UtcSeconds(const DateTimeValue& v, int offsetMinutes) {
  return DaysFromCivil(v.year, static_cast<unsigned>(v.month), static_cast<unsigned>(v.day)) *
             86400 +
         v.hour * 3600 + v.minute * 60 + v.second - offsetMinutes * 60;
}

}  // namespace

// `value` is set only on success. A date without a zone is returned as written, taken as local
// time already, unless utcWithoutZone asks for it to be read as UTC; its offset is then 0.
bool ParseDateTime(std::string_view text, DateTimeValue& value, bool utcWithoutZone) {
  DateTimeValue v;
  bool hasZone = false;
  int offsetMinutes = 0;
  if (!ReadFields(text, v, hasZone, offsetMinutes)) return false;
  if (!hasZone && !utcWithoutZone) {
    value = v;
    return true;
  }
  // To UTC, then to local time with the offset in force at that moment.
  value = LocalDateTime(static_cast<std::time_t>(UtcSeconds(v, offsetMinutes)));
  return true;
}

// Gives one moment in time, so dates written in different zones can be compared directly.
// `seconds` stays untouched when the text is no date.
bool ParseDateTimeSeconds(std::string_view text, int64_t& seconds, bool utcWithoutZone) {
  DateTimeValue v;
  bool hasZone = false;
  int offsetMinutes = 0;
  if (!ReadFields(text, v, hasZone, offsetMinutes)) return false;
  if (hasZone || utcWithoutZone) {
    seconds = UtcSeconds(v, offsetMinutes);
    return true;
  }
  std::tm tm{};
  // tm counts years from 1900 and months from 0, so December 2004 is 104 and 11; LocalDateTime
  // undoes the same shifts.
  tm.tm_year = v.year - 1900;
  tm.tm_mon = v.month - 1;
  tm.tm_mday = v.day;
  tm.tm_hour = v.hour;
  tm.tm_min = v.minute;
  tm.tm_sec = v.second;
  tm.tm_isdst = -1;  // the local offset in force at that date
  seconds = static_cast<int64_t>(std::mktime(&tm));
  return true;
}

DateTimeValue LocalDateTime(std::time_t when) {
  std::tm tm{};
  localtime_r(&when, &tm);
  DateTimeValue v;
  v.year = tm.tm_year + 1900;
  v.month = tm.tm_mon + 1;
  v.day = tm.tm_mday;
  v.hour = tm.tm_hour;
  v.minute = tm.tm_min;
  v.second = tm.tm_sec;
  return v;
}

std::string FormatDisplayTime(const DateTimeValue& v) {
  char buffer[64];
  // The zero padding makes these texts sort in time order. ParseDateTime reads them back as local
  // time when utcWithoutZone is false, but the seconds are lost.
  std::snprintf(buffer, sizeof(buffer), "%04d/%02d/%02d %02d:%02d", v.year, v.month, v.day, v.hour,
                v.minute);
  return buffer;
}
