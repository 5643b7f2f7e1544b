#include "fetch/date_time.h"

#include <gtest/gtest.h>

#include "fetch/item_time.h"
#include "support/env_guard.h"

namespace {

struct Case {
  const char* stored;
  const char* shown;
};

void ExpectShown(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    EXPECT_EQ(FormatItemTime(c->stored), c->shown) << c->stored;
  }
}

TEST(FormatItemTime, AtUtcPlus8) {
  TzGuard tz("Asia/Shanghai");
  const Case cases[] = {
      {"Thu, 02 Dec 2004 10:20:30 GMT", "2004/12/02 18:20"},
      {"Thu, 02 Dec 2004 10:20:30", "2004/12/02 10:20"},
      {"Thu, 02 Dec 2004 10:20:30 EST", "2004/12/02 10:20"},  // no shift for EST and PST
      {"Thu, 02 Dec 2004 10:20:30 PST", "2004/12/02 10:20"},
      {"Thu, 02 Dec 2004 18:20:30", "2004/12/02 18:20"},  // the parser's own undated form
      {"thu, 02 dec 2004 10:20:30 gmt", "2004/12/02 18:20"},
      {"  Thu, 2 Dec 2004 10:20 GMT  ", "2004/12/02 18:20"},
      {"2004/12/02 18:20", "2004/12/02 18:20"},  // the display form comes back unchanged
      {"yesterday", "YESTERDAY"},
      {"", ""},
      {" Mon, soon ", "  SOON "},  // cleaned text keeps its blanks
      // Numeric zones and ISO 8601 are converted from their zone.
      {"Thu, 02 Dec 2004 10:20:30 +0000", "2004/12/02 18:20"},
      {"Thu, 02 Dec 2004 10:20:30 +0800", "2004/12/02 10:20"},
      {"Thu, 02 Dec 2004 10:20:30 -0500", "2004/12/02 23:20"},
      {"Thu, 02 Dec 2004 23:20:30 -0500", "2004/12/03 12:20"},
      {"Sun, 01 Jun 2025 20:00:00 +0800", "2025/06/01 20:00"},
      {"Thu, 02 Dec 2004 10:20:30 GMT+0800", "2004/12/02 10:20"},
      {"2004-12-02T10:20:30Z", "2004/12/02 18:20"},
      {"2004-12-02T10:20:30.123Z", "2004/12/02 18:20"},
      {"2004-12-02T10:20:30+08:00", "2004/12/02 10:20"},
      {"2004-12-02T10:20:30-05:00", "2004/12/02 23:20"},
      {"2004-12-02T10:20", "2004/12/02 10:20"},
      {"2004-12-02", "2004/12/02 00:00"},
      {"Thu, 02 Dec 2004 10:20:30 UT", "2004/12/02 18:20"},
      {"Thu, 02 Dec 2004 10:20:30 EDT", "2004/12/02 10:20"},  // other names: as written
      // Two-digit years, weekdays without comma, names in full, other orders.
      {"Thu, 02 Dec 04 10:20:30 GMT", "2004/12/02 18:20"},
      {"Sat, 02 Dec 99 10:20:30", "1999/12/02 10:20"},
      {"Thu 02 Dec 2004 10:20:30", "2004/12/02 10:20"},
      {"Thursday, 02 December 2004 10:20:30", "2004/12/02 10:20"},
      {"Dec 2, 2004 10:20 PM", "2004/12/02 22:20"},
      {"2-Dec-2004 12:05 AM", "2004/12/02 00:05"},
  };
  ExpectShown(std::begin(cases), std::end(cases));
}

TEST(FormatItemTime, DatesThatAreNoDatesAreShownCleaned) {
  TzGuard tz("Asia/Shanghai");
  const Case cases[] = {
      {"Thu, 31 Feb 2004 10:20:30 GMT", " 31 FEB 2004 10:20:30 "},
      {"Thu, 02 Dec 2004 25:20:30", " 02 DEC 2004 25:20:30"},
      {"02 Foo 2004", "02 FOO 2004"},
      {"10:20", "10:20"},
      {"best of the west", "BEST OF THE WEST"},  // zone names go only as words of their own
      {"2004/13/02 10:00", "2004/13/02 10:00"},
      {"Thu, 02 Dec 2004 10:20:30 +9999", " 02 DEC 2004 10:20:30 +9999"},
  };
  ExpectShown(std::begin(cases), std::end(cases));
  // Letters are upper-cased around a double-byte character, never inside it.
  EXPECT_EQ(FormatItemTime("\x81\x61 am"), "\x81\x61 AM");
}

TEST(FormatItemTime, UsesTheOffsetInForceAtThatDate) {
  // Berlin is UTC+1 in winter and UTC+2 in summer, whenever the test runs.
  TzGuard tz("Europe/Berlin");
  const Case cases[] = {
      {"Sat, 02 Dec 2023 10:00:00 GMT", "2023/12/02 11:00"},
      {"Sat, 01 Jul 2023 10:00:00 GMT", "2023/07/01 12:00"},
      {"2023-07-01T10:00:00+08:00", "2023/07/01 04:00"},
  };
  ExpectShown(std::begin(cases), std::end(cases));
}

TEST(ParseDateTime, DisplayFormReadsBackAsTheSameMinute) {
  TzGuard tz("America/New_York");
  for (const char* stored : {"Thu, 02 Dec 2004 10:20:30 GMT", "Sun, 01 Jun 2025 20:00:00 +0800",
                             "2024-02-29T23:59:59Z"}) {
    const std::string shown = FormatItemTime(stored);
    DateTimeValue value;
    ASSERT_TRUE(ParseDateTime(shown, value)) << shown;
    EXPECT_EQ(FormatDisplayTime(value), shown);
    EXPECT_EQ(FormatItemTime(shown), shown);
  }
}

TEST(FormatParseTime, WritesEnglishNamesWithoutZone) {
  TzGuard tz("Asia/Shanghai");
  // 2004-12-02 10:20:30 UTC is 18:20:30 in Shanghai.
  EXPECT_EQ(FormatParseTime(1101982830), "Thu, 02 Dec 2004 18:20:30");
}

}  // namespace
