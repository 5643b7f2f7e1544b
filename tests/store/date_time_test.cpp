#include "store/date_time.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "store/item_time.h"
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
      {"Thu, 02 Dec 2004 18:20:30", "2004/12/02 18:20"},  // the parser's own undated form
      {"thu, 02 dec 2004 10:20:30 gmt", "2004/12/02 18:20"},
      {"  Thu, 2 Dec 2004 10:20 GMT  ", "2004/12/02 18:20"},
      {"2004/12/02 18:20", "2004/12/02 18:20"},  // the display form comes back unchanged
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
      {"Thu, 02 Dec 2004 10:20:30 +0000 (UTC)", "2004/12/02 18:20"},  // a comment is passed over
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

// RFC 822's zone names, and the military letters as -0000 (RFC 1123, 5.2.14).
TEST(FormatItemTime, ZoneNamesShiftTheTime) {
  TzGuard tz("Asia/Shanghai");
  const Case cases[] = {
      {"Thu, 02 Dec 2004 10:20:30 EST", "2004/12/02 23:20"},
      {"Thu, 02 Dec 2004 10:20:30 EDT", "2004/12/02 22:20"},
      {"Thu, 02 Dec 2004 10:20:30 CST", "2004/12/03 00:20"},
      {"Thu, 02 Dec 2004 10:20:30 CDT", "2004/12/02 23:20"},
      {"Thu, 02 Dec 2004 10:20:30 MST", "2004/12/03 01:20"},
      {"Thu, 02 Dec 2004 10:20:30 MDT", "2004/12/03 00:20"},
      {"Thu, 02 Dec 2004 10:20:30 PST", "2004/12/03 02:20"},
      {"thu, 02 dec 2004 10:20:30 pdt", "2004/12/03 01:20"},
      {"Thu, 02 Dec 2004 10:20:30 Z", "2004/12/02 18:20"},
      {"Thu, 02 Dec 2004 10:20:30 A", "2004/12/02 18:20"},
      {"Thu, 02 Dec 2004 10:20:30 y", "2004/12/02 18:20"},
      // Names RFC 822 lacks (and J, the letter it leaves out): the time as written.
      {"Thu, 02 Dec 2004 10:20:30 CET", "2004/12/02 10:20"},
      {"Thu, 02 Dec 2004 10:20:30 J", "2004/12/02 10:20"},
  };
  ExpectShown(std::begin(cases), std::end(cases));
}

TEST(FormatItemTime, DatesThatAreNoDatesAreShownAsWritten) {
  TzGuard tz("Asia/Shanghai");
  const Case cases[] = {
      {"yesterday", "yesterday"},
      {"", ""},
      {" Mon, soon ", " Mon, soon "},
      {"Thu, 31 Feb 2004 10:20:30 GMT", "Thu, 31 Feb 2004 10:20:30 GMT"},
      {"Thu, 02 Dec 2004 25:20:30", "Thu, 02 Dec 2004 25:20:30"},
      {"02 Foo 2004", "02 Foo 2004"},
      {"10:20", "10:20"},
      {"best of the west", "best of the west"},
      {"2004/13/02 10:00", "2004/13/02 10:00"},
      {"Thu, 02 Dec 2004 10:20:30 +9999", "Thu, 02 Dec 2004 10:20:30 +9999"},
      {"\x81\x61 am", "\x81\x61 am"},
  };
  ExpectShown(std::begin(cases), std::end(cases));
}

// What the list shows and sorts by: the moment in UTC seconds, and for a text that is no
// date, the time the item was first fetched.
TEST(ItemTime, DisplayAndSortKeysOfDateTexts) {
  TzGuard tz("Asia/Shanghai");
  constexpr int64_t kFetched = 1717200000;  // 2024-06-01 00:00:00 UTC
  struct TimeCase {
    const char* stored;
    const char* shown;
    int64_t key;
  } cases[] = {
      {"Thu, 02 Dec 2004 10:20:30 GMT", "2004/12/02 18:20", 1101982830},
      {"Thu, 02 Dec 2004 10:20:31 GMT", "2004/12/02 18:20", 1101982831},  // to the second
      {"Thu, 02 Dec 2004 05:20:30 EST", "2004/12/02 18:20", 1101982830},
      {"Thu, 02 Dec 2004 18:20:30 +0800", "2004/12/02 18:20", 1101982830},
      {"Thu, 02 Dec 2004 18:20:30", "2004/12/02 18:20", 1101982830},  // local: the undated form
      {"2004-12-02T10:20:30Z", "2004/12/02 18:20", 1101982830},
      {"yesterday", "yesterday", kFetched},
      {"", "", kFetched},
  };
  for (const TimeCase& c : cases) {
    RssItem item;
    item.m_strPubDate = c.stored;
    item.m_tFetched = kFetched;
    EXPECT_EQ(FormatItemTime(c.stored), c.shown) << c.stored;
    EXPECT_EQ(ItemTime(item), c.key) << c.stored;
  }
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

// The parser keeps its room from one date to the next for short texts and takes room of its own
// for long ones: each text reads the same whatever was read before it, on this thread or another.
TEST(ParseDateTime, EachTextReadsAloneWhateverCameBefore) {
  TzGuard tz("Asia/Shanghai");
  const std::string longComment = "Thu, 02 Dec 2004 10:20:30 +0000 (" + std::string(300, 'x') + ")";
  const std::string longWord = "Thu, 02 Dec 2004 10:20:30 " + std::string(200, 'Z');
  const Case alone[] = {
      {"Thu, 02 Dec 2004 10:20:30 GMT", "2004/12/02 18:20"},
      {longComment.c_str(), "2004/12/02 18:20"},
      {"02 Foo 2004", "02 Foo 2004"},
      {longWord.c_str(), longWord.c_str()},
      {"dec 2, 2004 10:20 pm", "2004/12/02 22:20"},
      {"2004-12-02T10:20:30-05:00", "2004/12/02 23:20"},
      {"", ""},
  };
  // Every order of two, then all of them on other threads at once.
  for (const Case& first : alone) {
    for (const Case& second : alone) {
      EXPECT_EQ(FormatItemTime(first.stored), first.shown) << first.stored;
      EXPECT_EQ(FormatItemTime(second.stored), second.shown) << second.stored;
    }
  }
  std::vector<std::string> shown[4];
  std::vector<std::thread> threads;
  for (auto& out : shown) {
    threads.emplace_back([&out, &alone] {
      for (int round = 0; round < 200; ++round)
        for (const Case& c : alone)
          out.push_back(FormatItemTime(c.stored));
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  for (const auto& out : shown) {
    ASSERT_EQ(out.size(), 200 * std::size(alone));
    for (size_t i = 0; i < out.size(); ++i)
      EXPECT_EQ(out[i], alone[i % std::size(alone)].shown);
  }
}

TEST(FormatParseTime, WritesEnglishNamesWithoutZone) {
  TzGuard tz("Asia/Shanghai");
  // 2004-12-02 10:20:30 UTC is 18:20:30 in Shanghai.
  EXPECT_EQ(FormatParseTime(1101982830), "Thu, 02 Dec 2004 18:20:30");
}

}  // namespace
