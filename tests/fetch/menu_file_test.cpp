/*
 * Checks reading a menu from text or from a file into a tree of entries, reading its colours, and
 * deciding from a file's date whether it is due for a refresh. The parsing tests wrap a body with
 * Menu, converting it with Gbk when it holds Chinese text, and compare the entries that come out.
 * The refresh tests set a file's modification time with Touch and pass the current time in as an
 * argument, so most of them do not depend on the clock.
 */
#include "fetch/menu_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"

namespace {

std::string Gbk(const char* utf8) { return Utf8ToAnsi(utf8, true); }

// The declaration says gbk, so a body with characters beyond ASCII must go through Gbk first;
// plain ASCII has the same bytes in both encodings.
std::string Menu(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"gbk\"?>\n<menu>" + body + "</menu>";
}

}  // namespace

TEST(MenuFile, ReadsItemsSubmenusAndSeparatorsInOrder) {
  std::vector<MenuFileEntry> entries;
  ASSERT_TRUE(ParseMenuFile(Menu("<item name=\"a\" url=\"http://a/\" color=\"ff\"/>"
                                 "<other><item name=\"hidden\"/></other>"
                                 "<block/>"
                                 "<submenu name=\"s\" url=\"http://s/\">"
                                 "  <item name=\"b\"/><Item name=\"case\"/>"
                                 "</submenu>"),
                            entries));
  // Four elements stand at the top, but the unknown one is skipped together with the item inside
  // it.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].kind, MenuFileEntry::kItem);
  EXPECT_EQ(entries[0].strName, "a");
  EXPECT_EQ(entries[0].strUrl, "http://a/");
  EXPECT_EQ(entries[0].strColor, "ff");
  EXPECT_EQ(entries[1].kind, MenuFileEntry::kBlock);
  EXPECT_EQ(entries[2].kind, MenuFileEntry::kSubmenu);
  EXPECT_EQ(entries[2].strUrl, "http://s/");
  ASSERT_EQ(entries[2].children.size(), 1u);  // element names match exactly
  EXPECT_EQ(entries[2].children[0].strName, "b");
  EXPECT_TRUE(entries[2].children[0].strUrl.empty());
}

TEST(MenuFile, NamesComeBackAsTheCodePageBytesAndReferencesDecode) {
  std::vector<MenuFileEntry> entries;
  // One character is written as a numeric reference and its neighbour as raw GBK bytes; both must
  // end up in the same encoding within one name.
  ASSERT_TRUE(ParseMenuFile(
      Menu(Gbk("<item name=\"新闻 &amp; &#x79D1;学\" url=\"http://example.com/?a=1&amp;b=2\"/>")),
      entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].strName, Gbk("新闻 & 科学"));
  EXPECT_EQ(entries[0].strUrl, "http://example.com/?a=1&b=2");
}

TEST(MenuFile, WhatIsNotAMenuFileReadsAsNothing) {
  // The tags balance, so it is the depth of 2100 levels that gets this text refused, not broken
  // markup.
  std::string nested;
  for (int i = 0; i < 2100; ++i)
    nested += "<submenu>";
  for (int i = 0; i < 2100; ++i)
    nested += "</submenu>";
  const std::string cases[] = {
      "",
      "<html><body><h1>404 Not Found</h1></body></html>",
      "<?xml version=\"1.0\"?><rss><menu><item name=\"x\"/></menu></rss>",  // not top level
      "<menu><item name=\"x\">",                                            // broken
      Menu(nested),
  };
  for (const std::string& text : cases) {
    std::vector<MenuFileEntry> entries;
    EXPECT_FALSE(ParseMenuFile(text, entries)) << text.substr(0, 80);
    // An item read before the markup breaks must not be left behind in the output.
    EXPECT_TRUE(entries.empty());
  }
}

TEST(MenuFile, ShippedMenuReadsWithEntriesAndColours) {
  std::vector<MenuFileEntry> entries;
  ASSERT_EQ(ReadMenuFile(GP_SHIPPED_MENU, entries), MenuFileRead::kRead);
  int items = 0;
  int coloured = 0;
  // A stack of levels still to visit replaces recursion. The pointers stay valid because no entry
  // vector changes during the walk, and the visiting order does not matter for counting.
  std::vector<const std::vector<MenuFileEntry>*> pending{&entries};
  while (!pending.empty()) {
    const std::vector<MenuFileEntry>* level = pending.back();
    pending.pop_back();
    for (const MenuFileEntry& entry : *level) {
      if (entry.kind == MenuFileEntry::kSubmenu) pending.push_back(&entry.children);
      if (entry.kind != MenuFileEntry::kItem) continue;
      ++items;
      coloured += entry.strColor.empty() ? 0 : 1;
      EXPECT_TRUE(entry.strUrl.rfind("http://", 0) == 0 || entry.strUrl.rfind("https://", 0) == 0)
          << entry.strUrl;
    }
  }
  EXPECT_GE(items, 20);
  EXPECT_GE(coloured, 2);
}

TEST(MenuFile, ColoursReadAsWindowsColourValues) {
  // The digits are read as one hexadecimal number, not as red, green, blue in turn. Only the low
  // 24 bits remain: ff123456 becomes 0x123456, and the twelve-digit text gives 0xFFFFFF, as a
  // value capped at 0xFFFFFFFF does once its top byte is gone.
  const struct {
    const char* text;
    uint32_t colour;  // 0x00BBGGRR
  } cases[] = {
      {"0000ff", 0x0000FF},    // red in the low byte
      {"ff0000", 0xFF0000},    // blue in the high byte
      {"0x00ff00", 0x00FF00},  // a 0x prefix is allowed
      {"  80", 0x80},
      {"12zz", 0x12},  // the leading digits
      {"zz", 0},       // no digits: black
      {"0x", 0},
      {"ff123456", 0x123456},  // the top byte is dropped
      {"123456789abc", 0xFFFFFF},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseMenuColor(c.text), c.colour) << c.text;
}

namespace {

// The file's last change at `utc` (seconds since the epoch).
void Touch(const std::string& path, std::time_t utc) {
  WriteFileBytes(path, "<menu/>");
  const timespec times[2] = {{utc, 0}, {utc, 0}};
  // ASSERT_EQ requires a function returning void, and a failure here ends only this helper; the
  // calling test goes on.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// timegm reads the fields as UTC whatever the TZ setting, where mktime would shift them by the
// guard's zone. Years count from 1900 and months from 0, so May 2024 is 124 and 4.
std::time_t Utc(int year, int month, int day, int hour) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  return timegm(&tm);
}

}  // namespace

TEST(MenuFileNeedsRefresh, OnlyTheDayOfTheMonthCounts) {
  TzGuard tz("Asia/Shanghai");  // UTC+8
  TempDir dir;
  const std::string path = dir.File("menu.xml");
  const struct {
    std::time_t written;
    std::time_t now;
    bool refresh;
    const char* why;
  } cases[] = {
      {Utc(2024, 5, 5, 4), Utc(2024, 6, 5, 4), false, "the 5th of last month on the 5th"},
      {Utc(2023, 6, 5, 4), Utc(2024, 6, 5, 4), false, "the 5th of last year"},
      {Utc(2024, 6, 4, 4), Utc(2024, 6, 5, 4), true, "yesterday"},
      {Utc(2024, 6, 5, 4), Utc(2024, 6, 5, 4), false, "today"},
      // 23:00 UTC on the 4th is already the 5th in Beijing: the file's day is taken in UTC.
      {Utc(2024, 6, 4, 23), Utc(2024, 6, 5, 4), true, "the file's day in UTC"},
      // 20:00 UTC on the 4th is 04:00 on the 5th in Beijing: today's day is local.
      {Utc(2024, 6, 5, 1), Utc(2024, 6, 4, 20), false, "today's day in local time"},
  };
  // In the last row the file is even newer than the current time, yet both days are the 5th, so no
  // refresh is due. In the row before it the file's UTC day is 4 and today is 5; taken locally,
  // both would be 5.
  for (const auto& c : cases) {
    Touch(path, c.written);
    EXPECT_EQ(MenuFileNeedsRefresh(path, c.now), c.refresh) << c.why;
  }
  EXPECT_TRUE(MenuFileNeedsRefresh(dir.File("missing.xml"), Utc(2024, 6, 5, 4)));
}

TEST(MenuFileNeedsRefresh, AnUnreadableFileIsRefreshed) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempDir dir;
  const std::string path = dir.File("menu.xml");
  Touch(path, std::time(nullptr));
  // Mode 0 bars reading but stat still reports the modification time, so a check of the date alone
  // would not notice this file.
  chmod(path.c_str(), 0);
  EXPECT_TRUE(MenuFileNeedsRefresh(path, std::time(nullptr)));
}
