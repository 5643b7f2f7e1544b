// The search's own ways of reading what it compares: the title test, the day of a date read
// once, and the order the rows go in. Each is held against the plain way it replaces.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "search/inserted_rows.h"
#include "search/search_day.h"
#include "search/search_engine.h"
#include "search/title_matcher.h"
#include "store/data_file_name.h"
#include "store/date_time.h"
#include "store/item_time.h"
#include "store/rss_doc.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"

namespace {

std::string Cp(const std::string& utf8) { return Utf8ToAnsi(utf8, true); }

// Titles and keywords as code-page bytes; the keyword as PrepareSearch leaves it.
struct TitleCase {
  const char* name;
  std::string title;
  std::string keyword;
  bool matches;
};

void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

class TitleMatcherTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(TitleMatcherTest, MatchesAsTheLoweredTitleHoldsTheKeyword) {
  const TitleCase& c = GetParam();
  EXPECT_EQ(TitleMatcher(c.keyword).Matches(c.title), c.matches);
  // The plain way: the title lowered in its ASCII letters, the keyword found on a boundary.
  EXPECT_EQ(FindText(AsciiToLower(c.title), c.keyword) != std::string::npos, c.matches);
}

INSTANTIATE_TEST_SUITE_P(
    Search, TitleMatcherTest,
    ::testing::Values(
        TitleCase{"UpperCaseTitle", "RSS NEWS", "rss", true},
        TitleCase{"MixedCaseInTheMiddle", "all about rSs here", "rss", true},
        TitleCase{"AtTheEnd", "the Kernel", "kernel", true},
        TitleCase{"AfterFalseStarts", "KkKERNEL", "kernel", true},
        TitleCase{"TitleShorterThanKeyword", "ker", "kernel", false},
        TitleCase{"NoLetterFirst", "C++ 20 released", "c++", true},
        TitleCase{"ChineseFound", Cp("今日新闻"), Cp("新闻"), true},
        TitleCase{"ChineseAcrossTwoCharacters", Cp("中文"), Cp("形"), false},
        // 丄 is 81 41: its trail byte is 'A', which is no letter of the title.
        TitleCase{"TrailByteIsNoLetter", Cp("丄"), "a", false},
        TitleCase{"LetterAfterTheTrailByte", Cp("丄a"), "a", true},
        // 乤 is 81 61: it differs from 丄 only as 'a' from 'A', and is not folded into it.
        TitleCase{"TrailBytesNotFolded", "\x81\x61", "\x81\x41", false},
        TitleCase{"DoubleByteKeywordFound", Cp("丄丄"), "\x81\x41", true},
        TitleCase{"FullWidthLettersNotFolded", Cp("ＲＳＳ"), Cp("ｒｓｓ"), false},
        TitleCase{"EmptyKeywordMatchesAll", "anything", "", true}),
    [](const ::testing::TestParamInfo<TitleCase>& info) { return info.param.name; });

// A date read once gives the display form and the day that the display form read back gives.
TEST(ParsedDay, IsTheDayOfTheDisplayForm) {
  const char* const zones[] = {"Asia/Shanghai", "Europe/Berlin", "America/New_York"};
  const char* const dates[] = {"Thu, 02 Dec 2004 10:20:30 GMT",
                               "Thu, 02 Dec 2004 23:30:00 GMT",
                               "Thu, 02 Dec 2004 23:30:00 +0800",
                               "thu, 02 dec 2004 10:20:30 est",
                               "Sun, 28 Mar 2004 01:30:00 -0100",
                               "2004/12/02 18:20",
                               "2004-12-02T23:59:59Z",
                               "2004-12-02T10:20:30.123+08:00",
                               "02 Dec 04 10:20",
                               "Dec 2, 2004 10:20 PM",
                               "Thu, 02 Dec 1965 10:00:00",
                               "Thu, 31 Dec 1969 23:00:00 -0100",
                               "Tue, 19 Jan 2038 03:14:07 GMT",
                               "Mon, 01 Feb 2038 00:00:00",
                               "Fri, 31 Dec 9999 23:59:59 GMT",
                               "yesterday",
                               "",
                               "  2004/12/02  ",
                               "Thu, 02 Dec 2004 10:20:30 Z",
                               "Thu, 02 Dec 2004 10:20:30 Q"};
  for (const char* zone : zones) {
    TzGuard tz(zone);
    DayValueCache once;
    DayValueCache twice;
    for (const char* date : dates) {
      DateTimeValue value;
      const bool read = ParseDateTime(date, value);
      const std::string display = FormatItemTime(date);
      EXPECT_EQ(FormatItemTime(date, read, value), display) << zone << " " << date;
      EXPECT_EQ(ParsedDay(read, value, once), DisplayDay(display, twice)) << zone << " " << date;
    }
  }
}

// Rows each inserted at min(position, rows so far) in turn: the plain way the list fills.
std::vector<int> InsertedInTurn(const std::vector<int>& before, const std::vector<int>& positions) {
  std::vector<int> rows = before;
  for (int pos : positions) {
    const size_t at = std::min(static_cast<size_t>(pos), rows.size());
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), pos);
  }
  return rows;
}

std::vector<int> Placed(const std::vector<int>& before, const std::vector<int>& positions) {
  std::vector<SearchRow> start;
  for (int pos : before) {
    SearchRow row;
    row.nPos = pos;
    start.push_back(row);
  }
  InsertedRows rows(std::move(start));
  for (int pos : positions) {
    SearchRow row;
    row.nPos = pos;
    rows.Add(row);
  }
  std::vector<int> out;
  for (const SearchRow& row : rows.Take())
    out.push_back(row.nPos);
  return out;
}

TEST(InsertedRows, GoWhereInsertingEachInTurnPutsThem) {
  const struct {
    std::vector<int> before;
    std::vector<int> positions;
  } cases[] = {
      {{}, {}},
      {{}, {0, 1, 2}},
      {{}, {5, 9, 40}},             // past the rows so far: at the end
      {{}, {0, 0, 0}},              // each before the one before
      {{}, {1, 2, 3, 0, 1, 5, 0}},  // channels one after another
      {{7, 8, 9}, {0, 2, 10}},      // rows already placed
      {{3}, {1, 0, 1, 0, 4, 2, 2}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Placed(c.before, c.positions), InsertedInTurn(c.before, c.positions));
  // Many channels of many rows, positions taken from a fixed sequence.
  std::vector<int> positions;
  uint32_t seed = 12345;
  for (int i = 0; i < 3000; ++i) {
    seed = seed * 1103515245u + 12345u;
    positions.push_back(static_cast<int>((seed >> 16) % 700));
  }
  EXPECT_EQ(Placed({}, positions), InsertedInTurn({}, positions));
}

// A search row holds its item as the whole document's reader reads it, extension fields too,
// from a file of many windows' length.
TEST(SearchRows, HoldTheItemsAsTheDataFileHasThem) {
  TempDir home;
  SetAppDirOverride(home.Path());
  ASSERT_TRUE(EnsureDirectory(GetDataDir()));
  TzGuard tz("Asia/Shanghai");
  ChannelEntry entry;
  entry.strName = Cp("频道");
  entry.strLink = "http://example.com/many.xml";
  CRssDoc doc;
  doc.m_strUrl = entry.strLink;
  for (int i = 0; i < 400; ++i) {
    RssItem item;
    item.m_strTitle = (i % 7 == 0 ? Cp("Match 第") : Cp("其他 ")) + std::to_string(i);
    item.m_strDescription = std::string(1500, 'd');
    item.m_strLink = entry.strLink + "/" + std::to_string(i);
    item.m_strPubDate = i % 5 == 0 ? "someday" : "Thu, 02 Dec 2004 23:30:00 GMT";
    item.m_bRead = i % 2;
    item.m_nLinkHash = LinkHash(item.m_strLink);
    item.m_strGuid = i % 3 == 0 ? "guid-" + std::to_string(i) : "";
    item.m_tFetched = 1101982830 + i;
    if (i % 4 == 0) item.m_enclosures = {{"http://example.com/e.mp3", "audio/mpeg", 7}};
    item.m_strBase = i % 6 == 0 ? "http://example.com/base/" : "";
    doc.AddItem(item);
  }
  ASSERT_EQ(doc.Save(), "");
  CRssDoc stored;
  ASSERT_EQ(stored.ReadDataFile(DataFilePath(entry.strLink)), "");

  SearchValues values;
  values.strKeyword = "match";
  values.nScope = 1;
  const SearchResult result = RunSearch({entry}, values, {});
  ASSERT_EQ(result.rows.size(), 58u);
  for (const SearchRow& row : result.rows) {
    const RssItem& item = stored.GetItem(row.nPos);
    for (int slot = 0; slot < RssItem::kTextCount; ++slot)
      EXPECT_EQ(row.item.Text(slot), item.Text(slot)) << row.nPos << " slot " << slot;
    EXPECT_EQ(row.item.m_bRead, item.m_bRead) << row.nPos;
    EXPECT_EQ(row.item.m_nLinkHash, item.m_nLinkHash) << row.nPos;
    EXPECT_EQ(row.item.m_strGuid, item.m_strGuid) << row.nPos;
    EXPECT_EQ(row.item.m_tFetched, item.m_tFetched) << row.nPos;
    EXPECT_EQ(row.item.m_enclosures, item.m_enclosures) << row.nPos;
    EXPECT_EQ(row.item.m_strBase, item.m_strBase) << row.nPos;
    EXPECT_EQ(row.strTime, FormatItemTime(item.m_strPubDate)) << row.nPos;
    EXPECT_EQ(row.strChannel, entry.strName);
  }
  SetAppDirOverride(std::string());
}

}  // namespace
