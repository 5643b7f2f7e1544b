// The search engine: its values, its matching, its days, its limit and its rows, over data files
// written into a state folder of each test's own.

#include "search/search_engine.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "search/search_texts.h"
#include "store/data_file_name.h"
#include "store/rss_doc.h"
#include "support/data_file_bytes.h"
#include "support/env_guard.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

namespace {

// Literals here are UTF-8, while the store and the search work on code-page bytes, so expected and
// stored texts alike pass through this.
std::string Cp(const std::string& utf8) { return Utf8ToAnsi(utf8, true); }

// The defaulted constructor lets a list leave out the read flag, and lets AddMatches create a
// vector of blank items and fill in just the titles.
struct StoredItem {
  StoredItem(std::string t = "", std::string d = "", int r = 0)
      : title(std::move(t)), date(std::move(d)), read(r) {}
  std::string title;  // UTF-8
  // Stored as it stands, so a case can hold an unreadable or empty date.
  std::string date;
  int read;
};

// Local midnight of the day in the zone in force at the call, so a TzGuard must be alive by then.
// A day that cannot be held fails the test.
std::time_t Day(int year, int month, int day) {
  std::time_t value = 0;
  EXPECT_TRUE(LocalDayValue({year, month, day}, value));
  return value;
}

// Builds the values directly, without PrepareSearch, so the keyword must already be trimmed and
// lower-cased. A time of 0 means no bound on that side; scope 1 searches all channels, 0 the
// chosen ones.
SearchValues Values(const std::string& keyword, std::time_t start = 0, std::time_t end = 0,
                    int scope = 1) {
  SearchValues values;
  values.strKeyword = Cp(keyword);
  values.nScope = scope;
  values.timeStart = start;
  values.timeEnd = end;
  return values;
}

// Keeps the order of the rows, so comparing the result checks their order as well as which items
// were found.
std::vector<int> Positions(const std::vector<SearchRow>& rows) {
  std::vector<int> positions;
  for (const SearchRow& row : rows)
    positions.push_back(row.nPos);
  return positions;
}

// Gives each test its own state folder and fixed time zone. The channel records in entries_ and
// the data files in that folder are built together by AddChannel; tests that need a record without
// a file push it into entries_ themselves.
class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before GetDataDir, so that the data folder is made inside the temporary one.
    SetAppDirOverride(home_.Path());
    ASSERT_TRUE(EnsureDirectory(GetDataDir()));
  }
  // Runs while home_ still exists, so the override does not go on naming the test's folder once
  // the fixture is gone.
  void TearDown() override { SetAppDirOverride(std::string()); }

  // A channel record named `name` whose data file holds `items` in this order.
  int AddChannel(const std::string& name, const std::vector<StoredItem>& items) {
    // The index is taken before the record is added, so it is the new record's place in entries_.
    // It also makes the link, and with it the data file, differ from channel to channel.
    const int index = static_cast<int>(entries_.size());
    ChannelEntry entry;
    entry.strName = Cp(name);
    entry.strLink = "http://example.com/feed" + std::to_string(index) + ".xml";
    CRssDoc doc;
    // The document must carry the same address as the record, because the data file is looked up
    // by the record's link.
    doc.m_strUrl = entry.strLink;
    for (size_t i = 0; i < items.size(); ++i) {
      RssItem item;
      item.m_strTitle = Cp(items[i].title);
      item.m_strPubDate = items[i].date;
      // The link ends in the item's position, so a test can tell from a row which item it was
      // filled from.
      item.m_strLink = entry.strLink + "/" + std::to_string(i);
      item.m_strAuthor = "author";
      item.m_bRead = items[i].read;
      doc.AddItem(item);
    }
    // Save reports by text; an empty one stands for success.
    EXPECT_EQ(doc.Save(), "");
    entries_.push_back(entry);
    return index;
  }

  // A channel of `count` items titled "match N".
  int AddMatches(int count) {
    // The items start with no date and unread, so a search by keyword alone is what finds them.
    std::vector<StoredItem> items(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
      items[static_cast<size_t>(i)].title = "match " + std::to_string(i);
    return AddChannel("c" + std::to_string(entries_.size()), items);
  }

  // Searches a single channel into an empty list, which is why the returned count must equal the
  // number of rows.
  std::vector<int> Find(const SearchValues& values, int channel = 0) {
    std::vector<SearchRow> rows;
    const int count = SearchChannel(entries_, channel, values, rows);
    EXPECT_EQ(count, static_cast<int>(rows.size()));
    return Positions(rows);
  }

  TempDir home_;
  // Pins local time to UTC+8. Without it, day bounds and dates that name no zone would depend on
  // the machine running the test.
  TzGuard tz_{"Asia/Shanghai"};
  ChannelEntries entries_;
};

// Keywords are compared with titles lower-cased in their ASCII letters only; multibyte
// characters match whole, never across a character boundary and never folded.
struct KeywordCase {
  const char* name;
  // Escaped bytes that are not valid UTF-8 need raw set, or Cp would try to convert them.
  std::string keyword;  // as typed, UTF-8 unless raw
  bool raw;             // the keyword is code-page bytes already
  // Positions in the title list that FindsTheTitlesThatHoldIt stores, counted from 0.
  std::vector<int> found;
};

void PrintTo(const KeywordCase& c, std::ostream* os) { *os << c.name; }

class KeywordTest : public SearchTest, public ::testing::WithParamInterface<KeywordCase> {};

TEST_P(KeywordTest, FindsTheTitlesThatHoldIt) {
  // The order matters: the cases name these titles by position, so a new title belongs at the end.
  AddChannel("c", {{"RSS news", ""},
                   {"Rss reader", ""},
                   {"all about rss", ""},
                   {"R S S", ""},
                   {"今日新闻", ""},
                   {"中文", ""},
                   {"ＲＳＳ全角", ""},
                   {"\xE4\xB8\x84", ""}});  // 丄, code-page bytes 81 41: a trail byte that is 'A'
  const KeywordCase& c = GetParam();
  SearchInput input;
  input.strKeyword = c.raw ? c.keyword : Cp(c.keyword);
  // Searching all channels needs no selected channel, so PrepareSearch does not refuse for lack of
  // one.
  input.nScope = 1;
  SearchValues values;
  // The keyword goes through PrepareSearch as a typed one would, so trimming and lowering are
  // tested along with matching: " \t rSs\r\n " becomes "rss" and finds titles 0, 1 and 2.
  ASSERT_EQ(PrepareSearch(input, values), SearchRefusal::kNone);
  EXPECT_EQ(Find(values), c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Search, KeywordTest,
    ::testing::Values(
        KeywordCase{"AsciiFoldedBothWays", "rss", false, {0, 1, 2}},
        KeywordCase{"UpperCaseKeyword", "RSS", false, {0, 1, 2}},
        KeywordCase{"TrimmedAtBothEnds", " \t rSs\r\n ", false, {0, 1, 2}},
        KeywordCase{"InnerBlanksKept", "r s", false, {3}},
        KeywordCase{"ChineseFoundExactly", "新闻", false, {4}},
        KeywordCase{"FullWidthLettersNotFolded", "ｒｓｓ", false, {}},
        KeywordCase{"FullWidthLettersMatchThemselves", "ＲＳＳ", false, {6}},
        // D6 D0 CE C4 holds D0 CE, the bytes of 形, across its two characters.
        KeywordCase{"BytesAcrossTwoCharactersAreNoMatch", "形", false, {}},
        KeywordCase{"TrailByteIsNoAsciiLetter", "a", false, {1, 2}},
        // 81 61 (乤) differs from 81 41 (丄) only as 'a' from 'A': not folded into it.
        KeywordCase{"MultibyteTrailNotFolded", "\x81\x61", true, {}}),
    [](const ::testing::TestParamInfo<KeywordCase>& info) { return info.param.name; });

// Days: both bounds inclusive, each alone, an unreadable date before every day.
struct DayCase {
  const char* name;
  CalendarDay start;  // year 0: no bound
  CalendarDay end;
  // Positions in the item list of KeepsTheItemsOfTheDays, where "a" is 0 and "g" is 6.
  std::vector<int> found;
};

void PrintTo(const DayCase& c, std::ostream* os) { *os << c.name; }

class DayRangeTest : public SearchTest, public ::testing::WithParamInterface<DayCase> {};

TEST_P(DayRangeTest, KeepsTheItemsOfTheDays) {
  // Items "a" to "c" sit on both edges of 2 December. "f" and "g" have no readable date and count
  // as earlier than every day, so an end alone finds them and a start shuts them out.
  AddChannel("c", {{"a", "Wed, 01 Dec 2004 23:59:00"},
                   {"b", "Thu, 02 Dec 2004 00:00:00"},
                   {"c", "Thu, 02 Dec 2004 23:59:59"},
                   {"d", "Thu, 02 Dec 2004 23:30:00 GMT"},  // 07:30 on the 3rd at UTC+8
                   {"e", "Fri, 10 Dec 2004 12:00:00"},
                   {"f", "yesterday"},
                   {"g", ""}});
  const DayCase& c = GetParam();
  // The days become time values here and not in the case table, because the table is built before
  // the fixture sets the time zone. The empty keyword leaves the days alone to decide.
  const SearchValues values =
      Values("", c.start.year ? Day(c.start.year, c.start.month, c.start.day) : 0,
             c.end.year ? Day(c.end.year, c.end.month, c.end.day) : 0);
  EXPECT_EQ(Find(values), c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Search, DayRangeTest,
    ::testing::Values(DayCase{"SameDayIsTheWholeDay", {2004, 12, 2}, {2004, 12, 2}, {1, 2}},
                      DayCase{"GmtTimeBelongsToTheLocalDay", {2004, 12, 3}, {2004, 12, 3}, {3}},
                      DayCase{"StartAlone", {2004, 12, 3}, {}, {3, 4}},
                      DayCase{"EndAloneFindsUnreadableDates", {}, {2004, 12, 1}, {0, 5, 6}},
                      DayCase{"BothBounds", {2004, 12, 2}, {2004, 12, 10}, {1, 2, 3, 4}}),
    [](const ::testing::TestParamInfo<DayCase>& info) { return info.param.name; });

// "rss two" fails on the day and "other" on the keyword, so a search that joined the two
// conditions by "or" would return all three.
TEST_F(SearchTest, KeywordAndDaysMustBothHold) {
  AddChannel("c", {{"rss one", "Thu, 02 Dec 2004 10:00:00"},
                   {"rss two", "Fri, 03 Dec 2004 10:00:00"},
                   {"other", "Thu, 02 Dec 2004 10:00:00"}});
  EXPECT_EQ(Find(Values("rss", Day(2004, 12, 2), Day(2004, 12, 2))), std::vector<int>{0});
}

TEST(SearchDay, DaysThatCannotBeHeld) {
  TzGuard tz("Asia/Shanghai");
  std::time_t value = 0;
  EXPECT_TRUE(LocalDayValue({2004, 12, 3}, value));
  EXPECT_EQ(value, 1102003200);  // 2004-12-02 16:00 UTC
  // A day the calendar lacks is refused, not rolled over into March.
  EXPECT_FALSE(LocalDayValue({2004, 2, 30}, value));
  EXPECT_FALSE(LocalDayValue({2004, 13, 1}, value));
  // Local midnight of this day lies before the epoch, so its value would be negative.
  EXPECT_FALSE(LocalDayValue({1969, 12, 31}, value));
  // Past 19 January 2038, where signed 32-bit seconds end.
  EXPECT_FALSE(LocalDayValue({2038, 2, 1}, value));
  // A date that reads well but lies before 1970 is treated like text that is no date.
  EXPECT_EQ(ItemDay("Thu, 02 Dec 1965 10:00:00"), kNoDay);
  EXPECT_EQ(ItemDay("not a date"), kNoDay);
  // 23:30 GMT is 07:30 on the 3rd at UTC+8, so the result is the midnight of 3 December checked
  // above, not that of the 2nd.
  EXPECT_EQ(ItemDay("Thu, 02 Dec 2004 23:30:00 GMT"), 1102003200);
}

// Berlin is one hour ahead of UTC in January and two in July, so a single fixed offset for the
// zone would get one of the two values wrong.
TEST(SearchDay, MidnightFollowsTheDaylightSavingOfThatDate) {
  TzGuard tz("Europe/Berlin");
  std::time_t winter = 0;
  std::time_t summer = 0;
  ASSERT_TRUE(LocalDayValue({2004, 1, 15}, winter));
  ASSERT_TRUE(LocalDayValue({2004, 7, 15}, summer));
  EXPECT_EQ(winter, 1074121200);  // 23:00 UTC the day before
  EXPECT_EQ(summer, 1089842400);  // 22:00 UTC the day before
}

// The form's checks, in their order, and what they prepare.
struct InputCase {
  const char* name;
  std::string keyword;
  // 0 searches the current channel and needs a selection; 1 searches all channels and needs none.
  int scope;
  std::time_t start;
  std::time_t end;
  bool chosen;
  SearchRefusal refusal;
  // This and the two times below are compared only when the input is accepted; refused cases fill
  // them with blanks and zeros.
  std::string keywordOut;
  std::time_t startOut;
  std::time_t endOut;
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

// Needs no fixture folder or time zone: the checks work on the input alone, and the times are
// plain numbers.
class PrepareSearchTest : public ::testing::TestWithParam<InputCase> {};

TEST_P(PrepareSearchTest, ChecksAndPrepares) {
  const InputCase& c = GetParam();
  SearchInput input;
  input.strKeyword = Cp(c.keyword);
  input.nScope = c.scope;
  input.timeStart = c.start;
  input.timeEnd = c.end;
  input.bChannelChosen = c.chosen;
  SearchValues values;
  // A marker that shows whether a refused input has overwritten the caller's values.
  values.strKeyword = "untouched";
  ASSERT_EQ(PrepareSearch(input, values), c.refusal);
  if (c.refusal != SearchRefusal::kNone) {
    EXPECT_EQ(values.strKeyword, "untouched");
    return;
  }
  EXPECT_EQ(values.strKeyword, Cp(c.keywordOut));
  EXPECT_EQ(values.nScope, c.scope);
  // A start of 900 with an end of 100 comes out as 100 and 900. A start of 0 with an end of 100
  // stays as it is, since 0 is no bound and not an early time.
  EXPECT_EQ(values.timeStart, c.startOut);
  EXPECT_EQ(values.timeEnd, c.endOut);
}

INSTANTIATE_TEST_SUITE_P(
    Search, PrepareSearchTest,
    ::testing::Values(
        InputCase{"BlanksOnlyWithoutDates", " \t\r\n", 1, 0, 0, true, SearchRefusal::kNoKeyword, "",
                  0, 0},
        InputCase{"KeywordCheckedBeforeChannel", "", 0, 0, 0, false, SearchRefusal::kNoKeyword, "",
                  0, 0},
        InputCase{"CurrentChannelNeedsASelection", "x", 0, 0, 0, false, SearchRefusal::kNoChannel,
                  "", 0, 0},
        InputCase{"AllChannelsNeedNone", "x", 1, 0, 0, false, SearchRefusal::kNone, "x", 0, 0},
        InputCase{"DateAloneIsASearch", "  ", 0, 0, 500, true, SearchRefusal::kNone, "", 0, 500},
        InputCase{"EndBeforeStartSwapped", "AbC", 1, 900, 100, false, SearchRefusal::kNone, "abc",
                  100, 900},
        InputCase{"EndAloneNotSwapped", "a", 1, 0, 100, false, SearchRefusal::kNone, "a", 0, 100},
        InputCase{"TrimmedThenLowered", " Ｒss新闻 ", 1, 0, 0, false, SearchRefusal::kNone,
                  "Ｒss新闻", 0, 0}),
    [](const ::testing::TestParamInfo<InputCase>& info) { return info.param.name; });

TEST(SearchRefusalText, NamesTheMissingInput) {
  EXPECT_EQ(RefusalText(SearchRefusal::kNoKeyword), Cp("请输入搜索关键字！"));
  EXPECT_EQ(RefusalText(SearchRefusal::kNoChannel), Cp("请您选择一个频道！"));
  // No refusal gives an empty text, so there is nothing to show.
  EXPECT_EQ(RefusalText(SearchRefusal::kNone), "");
}

// The match is at position 1, behind an item that does not match, so a row numbered by hits
// instead of positions would fail.
TEST_F(SearchTest, RowsCarryTheItemAndItsChannel) {
  AddChannel("要闻", {{"skip", ""}, {"RSS 新闻", "Thu, 02 Dec 2004 10:20:30 GMT", 1}});
  std::vector<SearchRow> rows;
  ASSERT_EQ(SearchChannel(entries_, 0, Values("rss"), rows), 1);
  const SearchRow& row = rows[0];
  EXPECT_EQ(row.nChannel, 0);
  EXPECT_EQ(row.nPos, 1);
  // The title keeps its capitals: lower-casing serves the comparison and does not reach the row.
  EXPECT_EQ(row.item.m_strTitle, Cp("RSS 新闻"));
  EXPECT_EQ(row.item.m_strLink, entries_[0].strLink + "/1");
  EXPECT_EQ(row.item.m_bRead, 1);
  // 10:20:30 GMT shown in local time at UTC+8, with the seconds dropped.
  EXPECT_EQ(row.strTime, "2004/12/02 18:20");
  EXPECT_EQ(row.strChannel, Cp("要闻"));
}

TEST(SearchRowData, ChannelInTheHighWordPositionInTheLow) {
  const struct {
    int channel;
    int pos;
    // The channel times 65536 plus the position, as in 2 * 65536 + 5 = 131077. Each half keeps
    // just its low 16 bits, so channel 65539 comes out as 3 and does not spill over.
    uint32_t data;
  } cases[] = {{2, 5, 131077u},
               {0, 0, 0u},
               {256, 1, 0x01000001u},
               {300, 7, 19660807u},
               {65534, 65535, 0xFFFEFFFFu},
               {65536 + 3, 65536 + 4, 0x00030004u}};  // beyond 16 bits: cut
  for (const auto& c : cases) {
    SearchRow row;
    row.nChannel = c.channel;
    row.nPos = c.pos;
    EXPECT_EQ(row.ItemData(), c.data) << c.channel << " " << c.pos;
  }
}

TEST_F(SearchTest, ChannelAbove255KeepsItsIndexInTheRowData) {
  // Pushes the real channel to index 300, which does not fit in one byte. The records ahead of it
  // have no data files and must add no rows.
  for (int i = 0; i < 300; ++i)
    entries_.push_back(ChannelEntry{});  // records without data files
  AddChannel("far", {{"x", ""}, {"rss", ""}});
  const SearchResult result = RunSearch(entries_, Values("rss"), {});
  ASSERT_EQ(result.rows.size(), 1u);
  EXPECT_EQ(result.rows[0].nChannel, 300);
  EXPECT_EQ(result.rows[0].ItemData(), (300u << 16) | 1u);
}

TEST_F(SearchTest, NothingFromDeletedRecordsOrWithoutKeywordOrDays) {
  AddMatches(3);
  entries_[0].bDeleted = 1;
  EXPECT_EQ(Find(Values("match")), std::vector<int>{});
  // The record is restored first, or the checks below would find nothing merely because it is
  // deleted.
  entries_[0].bDeleted = 0;
  EXPECT_EQ(Find(Values("")), std::vector<int>{});
  // The list has one record, so 5 and -1 are out of range; both must give no rows.
  EXPECT_EQ(Find(Values("match"), 5), std::vector<int>{});
  EXPECT_EQ(Find(Values("match"), -1), std::vector<int>{});
}

// A search reads the stored items only: a channel that has no data file yet is not fetched.
TEST_F(SearchTest, ChannelWithoutDataFileIsNotDownloaded) {
  HttpTestServer server;
  HttpTestServer::Response feed;
  // The feed holds an item that the keyword would find, so a fetch would show up in the rows as
  // well as in the hit count.
  feed.body =
      "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>t</title>"
      "<item><title>match</title><link>http://example.com/1</link></item></channel></rss>";
  server.Serve("/feed.xml", feed);
  ChannelEntry entry;
  entry.strName = "net";
  entry.strLink = server.Url("/feed.xml");
  // Added directly, since AddChannel would save a data file for it.
  entries_.push_back(entry);
  EXPECT_EQ(Find(Values("match")), std::vector<int>{});
  EXPECT_EQ(server.Hits("/feed.xml"), 0);
  EXPECT_FALSE(FileExists(DataFilePath(entry.strLink)));
}

TEST_F(SearchTest, UnreadableDataFileGivesWhatWasReadBeforeTheFault) {
  AddMatches(3);
  const std::string path = DataFilePath(entries_[0].strLink);
  std::string bytes = ReadFileBytes(path);
  WriteFileBytes(path, CutInsideTheItems(bytes, 3));  // the last item cut short
  EXPECT_EQ(Find(Values("match")), (std::vector<int>{0, 1}));
}

// Each channel's rows go in at their items' positions, or at the end: the order an unsorted list
// shows.
TEST_F(SearchTest, RowsOfALaterChannelGoInAtTheirPositions) {
  AddChannel("a", {{"m", ""}, {"m", ""}, {"m", ""}});
  AddChannel("b", {{"x", ""}, {"m", ""}, {"x", ""}, {"x", ""}, {"x", ""}, {"m", ""}});
  AddChannel("c", {{"m", ""}});
  // Channel a gives a0 a1 a2. From b, position 1 goes in after a0, and position 5 exceeds the four
  // rows so far and goes to the end. Then c0 goes in at the front, giving c0 a0 b1 a1 a2 b5.
  const SearchResult result = RunSearch(entries_, Values("m"), {});
  std::vector<std::pair<int, int>> order;
  for (const SearchRow& row : result.rows)
    order.emplace_back(row.nChannel, row.nPos);
  const std::vector<std::pair<int, int>> expected = {{2, 0}, {0, 0}, {1, 1},
                                                     {0, 1}, {0, 2}, {1, 5}};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(result.strWarning, "");
}

TEST_F(SearchTest, AllChannelsStopAfterTheChannelThatPassesTheLimit) {
  AddMatches(700);
  AddMatches(500);
  AddMatches(300);
  // 700 rows are within the limit of 1000, so the second channel is read and kept whole, making
  // 1200. The total has then passed the limit, and the third channel is not searched.
  const SearchResult result = RunSearch(entries_, Values("match"), {});
  EXPECT_EQ(result.rows.size(), 1200u);
  EXPECT_EQ(result.strWarning, Cp("符合要求的条目多于1000条，只返回部分结果。"));
  for (const SearchRow& row : result.rows)
    EXPECT_LT(row.nChannel, 2);
}

TEST_F(SearchTest, ExactlyTheLimitIsNoWarning) {
  AddMatches(600);
  AddMatches(400);
  const SearchResult result = RunSearch(entries_, Values("match"), {});
  // 600 + 400 meets the limit without passing it, so the warning needs at least one row more.
  EXPECT_EQ(result.rows.size(), 1000u);
  EXPECT_EQ(result.strWarning, "");
}

TEST_F(SearchTest, ChosenChannelsHaveNoLimitAndOnlyThemselves) {
  AddMatches(700);
  AddMatches(500);
  AddMatches(2);
  // With scope 0 the last argument names the channels to search. 1200 rows come back without a
  // warning, and an empty list finds nothing instead of falling back to all channels.
  const SearchResult result = RunSearch(entries_, Values("match", 0, 0, 0), {0, 1});
  EXPECT_EQ(result.rows.size(), 1200u);
  EXPECT_EQ(result.strWarning, "");
  EXPECT_EQ(RunSearch(entries_, Values("match", 0, 0, 0), {}).rows.size(), 0u);
  EXPECT_EQ(RunSearch(entries_, Values("match", 0, 0, 0), {2}).rows.size(), 2u);
}

TEST(SearchTexts, StatusCountsTheRows) {
  EXPECT_EQ(search_texts::FoundStatus(1200), Cp("共找到1200条符合要求的新闻"));
  EXPECT_EQ(search_texts::FoundStatus(0), Cp("共找到0条符合要求的新闻"));
}

}  // namespace
