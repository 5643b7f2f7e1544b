// The search of many channels on several threads: its rows are those of a search of one channel
// after another, the limit counted in the same order, damaged and missing files read as alone,
// and a file replaced while it is read gives its old or its new items, never some of each.

#include <algorithm>
#include <atomic>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "search/search_engine.h"
#include "search/search_texts.h"
#include "store/data_file_name.h"
#include "store/rss_doc.h"
#include "support/data_file_bytes.h"
#include "support/env_guard.h"
#include "support/temp_dir.h"

namespace {

std::string Cp(const std::string& utf8) { return Utf8ToAnsi(utf8, true); }

std::string Address(int index) {
  return "http://example.com/channel" + std::to_string(index) + ".xml";
}

// `count` items of channel `index`, every `every`-th (from the first) titled with "Match";
// `tag` tells versions of one channel apart.
CRssDoc Channel(int index, int count, int every, const std::string& tag = "") {
  CRssDoc doc;
  doc.m_strUrl = Address(index);
  for (int i = 0; i < count; ++i) {
    RssItem item;
    item.m_strTitle = (every > 0 && i % every == 0 ? Cp("Match 第") : Cp("其他 ")) + tag +
                      std::to_string(index) + "." + std::to_string(i);
    item.m_strLink = doc.m_strUrl + "/" + tag + std::to_string(i);
    item.m_strDescription = std::string(static_cast<size_t>(200 + 37 * (i % 11)), 'd');
    // Items of many days, one in seven without a readable date.
    item.m_strPubDate =
        i % 7 == 3 ? "someday"
                   : "Thu, " + std::to_string(1 + (index + i) % 5) + " Dec 2004 10:20:30 GMT";
    item.m_bRead = (index + i) % 2;
    item.m_nLinkHash = LinkHash(item.m_strLink);
    item.m_strGuid = i % 3 == 0 ? "guid-" + std::to_string(i) : "";
    item.m_tFetched = 1101982830 + i;
    doc.AddItem(item);
  }
  return doc;
}

// Everything a row shows and carries, in one line.
std::string Describe(const SearchRow& row) {
  std::string text = std::to_string(row.nChannel) + ":" + std::to_string(row.nPos) + " " +
                     row.strTime + " " + row.strChannel;
  for (int slot = 0; slot < RssItem::kTextCount; ++slot)
    text += "|" + row.item.Text(slot);
  return text + "|" + std::to_string(row.item.m_bRead) + "|" +
         std::to_string(row.item.m_nLinkHash) + "|" + row.item.m_strGuid + "|" +
         std::to_string(row.item.m_tFetched);
}

std::vector<std::string> Described(const SearchResult& result) {
  std::vector<std::string> lines;
  for (const SearchRow& row : result.rows)
    lines.push_back(Describe(row));
  lines.push_back("warning: " + result.strWarning);
  return lines;
}

// The plain way: one channel after another, each channel's rows inserted at their positions,
// a search of every channel stopped after the channel that passes the limit.
SearchResult OneAfterAnother(const ChannelEntries& entries, const SearchValues& values,
                             const std::vector<int>& chosen) {
  std::vector<int> order = chosen;
  if (values.nScope == 1) {
    order.clear();
    for (int i = 0; i < static_cast<int>(entries.size()); ++i)
      order.push_back(i);
  }
  SearchResult result;
  int total = 0;
  for (int index : order) {
    total += SearchChannel(entries, index, values, result.rows);
    if (values.nScope == 1 && total > kSearchRowLimit) {
      result.strWarning = search_texts::TooManyResults();
      break;
    }
  }
  return result;
}

class SearchThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAppDirOverride(home_.Path());
    ASSERT_TRUE(EnsureDirectory(GetDataDir()));
  }
  void TearDown() override { SetAppDirOverride(std::string()); }

 public:
  // The cases' builders set up the channels through these.
  void Add(const CRssDoc& doc) {
    ChannelEntry entry;
    entry.strName = Cp("频道") + std::to_string(entries_.size());
    entry.strLink = doc.m_strUrl;
    ASSERT_EQ(doc.Save(), "");
    entries_.push_back(entry);
  }
  // A record whose data file is not there.
  void AddWithoutFile() {
    ChannelEntry entry;
    entry.strName = "none";
    entry.strLink = Address(static_cast<int>(entries_.size()));
    entries_.push_back(entry);
  }
  std::string PathOf(int index) const {
    return DataFilePath(entries_[static_cast<size_t>(index)].strLink);
  }

  TempDir home_;
  TzGuard tz_{"Asia/Shanghai"};
  ChannelEntries entries_;
};

struct ThreadsCase {
  const char* name;
  std::function<void(SearchThreadsTest&)> build;
  SearchValues values;
  std::vector<int> chosen;
  size_t rows;  // rows found, the warning's line aside
  bool stopped;
  CalendarDay day{};  // when set, the search is by that day (its value in the test's zone)
};

void PrintTo(const ThreadsCase& c, std::ostream* os) { *os << c.name; }

SearchValues Every(const std::string& keyword, int scope = 1) {
  SearchValues values;
  values.strKeyword = Cp(keyword);
  values.nScope = scope;
  return values;
}

class SearchThreadsCases : public SearchThreadsTest,
                           public ::testing::WithParamInterface<ThreadsCase> {};

TEST_P(SearchThreadsCases, FindWhatOneChannelAfterAnotherFinds) {
  ThreadsCase c = GetParam();
  c.build(*this);
  if (c.day.year != 0) {
    ASSERT_TRUE(LocalDayValue(c.day, c.values.timeStart));
    c.values.timeEnd = c.values.timeStart;
  }
  const SearchResult plain = OneAfterAnother(entries_, c.values, c.chosen);
  EXPECT_EQ(plain.rows.size(), c.rows);
  EXPECT_EQ(!plain.strWarning.empty(), c.stopped);
  const std::vector<std::string> expected = Described(plain);
  for (int threads : {1, 2, 3, 4, 8})
    EXPECT_EQ(Described(RunSearch(entries_, c.values, c.chosen, threads)), expected)
        << threads << " threads";
}

INSTANTIATE_TEST_SUITE_P(
    Search, SearchThreadsCases,
    ::testing::Values(
        ThreadsCase{"HitsInManyChannels",
                    [](SearchThreadsTest& t) {
                      for (int i = 0; i < 60; ++i)
                        t.Add(Channel(i, 20 + i % 9, 1 + i % 6));
                    },
                    Every("match"),
                    {},
                    598,
                    false},
        // 37 rows a channel: the 28th takes the total past 1000, with channels left to read.
        ThreadsCase{"LimitReachedMidway",
                    [](SearchThreadsTest& t) {
                      for (int i = 0; i < 60; ++i)
                        t.Add(Channel(i, 37, 1));
                    },
                    Every("match"),
                    {},
                    28 * 37,
                    true},
        ThreadsCase{"LimitPassedByTheFirstChannel",
                    [](SearchThreadsTest& t) {
                      t.Add(Channel(0, 1200, 1));
                      for (int i = 1; i < 20; ++i)
                        t.Add(Channel(i, 30, 1));
                    },
                    Every("match"),
                    {},
                    1200,
                    true},
        ThreadsCase{"ExactlyTheLimitGoesOnToTheEnd",
                    [](SearchThreadsTest& t) {
                      for (int i = 0; i < 40; ++i)
                        t.Add(Channel(i, 25, 1));
                    },
                    Every("match"),
                    {},
                    1000,
                    false},
        // Cut inside the items (the items before the cut), a header that does not read (none),
        // a file that is not there, a folder where the file should be, and deleted records.
        ThreadsCase{"DamagedAndMissingFiles",
                    [](SearchThreadsTest& t) {
                      for (int i = 0; i < 30; ++i) {
                        if (i % 10 == 4) {
                          t.AddWithoutFile();
                          continue;
                        }
                        // Every item of a file cut short is found, so the cut shows.
                        t.Add(Channel(i, 24, i % 10 == 1 ? 1 : 2));
                        const std::string path = t.PathOf(i);
                        if (i % 10 == 1)
                          WriteFileBytes(path, CutInsideTheItems(ReadFileBytes(path), 5));
                        if (i % 10 == 7) WriteFileBytes(path, ReadFileBytes(path).substr(0, 9));
                        if (i == 13) {
                          std::remove(path.c_str());
                          ASSERT_TRUE(EnsureDirectory(path));
                        }
                        if (i % 10 == 8) t.entries_.back().bDeleted = 1;
                      }
                    },
                    Every("match"),
                    {},
                    17 * 12 + 3 * 23,  // the whole files, the three cut short
                    false},
        ThreadsCase{"ChosenChannelsHaveNoLimit",
                    [](SearchThreadsTest& t) {
                      for (int i = 0; i < 12; ++i)
                        t.Add(Channel(i, 300, 1 + i % 2));
                    },
                    Every("match", 0),
                    {11, 3, 4, 0, 7, 9, 1},
                    5 * 150 + 2 * 300,
                    false},
        ThreadsCase{"OneDayWithoutKeyword",
                    [](SearchThreadsTest& t) {
                      for (int i = 0; i < 25; ++i)
                        t.Add(Channel(i, 40, 0));
                    },
                    Every(""),
                    {},
                    170,
                    false,
                    {2004, 12, 3}},
        ThreadsCase{"FewerChannelsThanThreads",
                    [](SearchThreadsTest& t) {
                      t.Add(Channel(0, 10, 1));
                      t.Add(Channel(1, 10, 3));
                    },
                    Every("match"),
                    {},
                    14,
                    false}),
    [](const ::testing::TestParamInfo<ThreadsCase>& info) { return info.param.name; });

// The rows of channel `index` alone, as a search of one channel finds them.
std::vector<std::string> RowsOf(const SearchResult& result, int index) {
  std::vector<std::string> rows;
  for (const SearchRow& row : result.rows)
    if (row.nChannel == index) rows.push_back(Describe(row));
  return rows;
}

// A channel whose file is replaced again and again while searches read it: each search finds
// the rows of one whole version, and every other channel's rows whole.
TEST_F(SearchThreadsTest, AFileReplacedWhileReadGivesOneWholeVersion) {
  constexpr int kReplaced = 5;
  for (int i = 0; i < 12; ++i)
    Add(Channel(i, 300, i == kReplaced ? 1 : 8));  // 718 rows at most: below the limit
  // Two versions of different lengths and titles, both spanning many reading windows.
  const CRssDoc versions[] = {Channel(kReplaced, 300, 1, "a"), Channel(kReplaced, 170, 2, "b")};
  const SearchValues values = Every("match");
  std::vector<std::string> expected[2];
  for (int v = 0; v < 2; ++v) {
    ASSERT_EQ(versions[v].Save(), "");
    expected[v] = RowsOf(OneAfterAnother(entries_, values, {}), kReplaced);
  }
  ASSERT_NE(expected[0], expected[1]);
  // The other channels' rows, in no order: where they go in the list depends on how many rows
  // the channels before them gave.
  const auto othersOf = [](const SearchResult& result) {
    std::vector<std::string> rows;
    for (const SearchRow& row : result.rows)
      if (row.nChannel != kReplaced) rows.push_back(Describe(row));
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  const std::vector<std::string> others = othersOf(OneAfterAnother(entries_, values, {}));

  constexpr int kRounds = 40;
  std::atomic<int> saved{0};
  std::atomic<int> searched{0};
  std::atomic<bool> failed{false};
  std::thread writer([&] {
    // Each side goes on until the other has done its rounds too, so the two overlap.
    for (int n = 0; n < kRounds || searched.load() < kRounds; ++n) {
      if (!versions[n % 2].Save().empty()) failed = true;
      ++saved;
      if (failed.load()) break;
    }
  });
  int seen[2] = {0, 0};
  for (int n = 0; (n < kRounds || saved.load() < kRounds) && !failed.load(); ++n) {
    const SearchResult result = RunSearch(entries_, values, {}, 4);
    const std::vector<std::string> rows = RowsOf(result, kReplaced);
    const int version = rows == expected[0] ? 0 : rows == expected[1] ? 1 : -1;
    if (version < 0) {
      ADD_FAILURE() << "search " << n << " found " << rows.size()
                    << " rows of the replaced channel, of neither version";
      failed = true;
    } else {
      ++seen[version];
    }
    if (othersOf(result) != others) {
      ADD_FAILURE() << "search " << n << ": the other channels' rows changed";
      failed = true;
    }
    ++searched;
  }
  searched = kRounds;
  writer.join();
  EXPECT_FALSE(failed.load());
  EXPECT_GE(saved.load(), kRounds);
  RecordProperty("old_version_seen", seen[0]);
  RecordProperty("new_version_seen", seen[1]);
}

}  // namespace
