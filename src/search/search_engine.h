#pragma once

// The keyword search over the stored item titles of one channel, of the channels of a group or
// of every channel, within an optional range of days. It reads each channel's data file as it
// is at that moment and never downloads: a channel without a data file has no stored items.
// No Qt: the search form, the window and gleanpost-cli share it.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "search/search_day.h"
#include "store/channel_entry.h"
#include "store/rss_item.h"

// The values a search runs with, as PrepareSearch leaves them.
struct SearchValues {
  std::string strKeyword;     // trimmed, ASCII letters in lower case; empty: no keyword test
  int nScope = 0;             // 0 the channel or group chosen, 1 every channel
  std::time_t timeStart = 0;  // day value (search_day.h) or 0: no lower bound
  std::time_t timeEnd = 0;    // day value or 0: no upper bound; never before timeStart
};

// What the user stated, before it is checked.
struct SearchInput {
  std::string strKeyword;  // code page, as typed
  int nScope = 0;
  std::time_t timeStart = 0;  // day value (LocalDayValue) of a date given, else 0
  std::time_t timeEnd = 0;
  bool bChannelChosen = false;  // scope 0: a channel or group is selected
};

enum class SearchRefusal {
  kNone,
  kNoKeyword,  // no keyword and no date: "请输入搜索关键字！"
  kNoChannel,  // scope 0 and nothing selected: "请您选择一个频道！"
};

// Trims blanks, tabs and line breaks from the keyword and checks, in this order, that a keyword
// or a date is given and that scope 0 has a channel; then swaps an end day that lies before the
// start day and lower-cases the keyword's ASCII letters.
// `values` is filled only when the answer is kNone.
SearchRefusal PrepareSearch(const SearchInput& input, SearchValues& values);
// The message of a refusal, empty for kNone.
std::string RefusalText(SearchRefusal refusal);

// One result row.
struct SearchRow {
  int nChannel = 0;  // the record's index in the channel table
  int nPos = 0;      // the item's position in its channel's document
  RssItem item;
  std::string strTime;     // FormatItemTime of the item's date
  std::string strChannel;  // the record's name

  // The list row's item data: (channel & 0xFFFF) << 16 | (position & 0xFFFF). Always below
  // 0xFFFF0000, the mark of a row of the current document, for channels below 65535.
  uint32_t ItemData() const {
    return (static_cast<uint32_t>(nChannel) & 0xFFFFu) << 16 |
           (static_cast<uint32_t>(nPos) & 0xFFFFu);
  }
};

// Matches the stored items of record `index` and adds a row for each, the row of the item at
// position p inserted at row p, or at the end when there are fewer rows (the order the list
// shows when it is not sorted). Nothing for an unknown or deleted record, or when the values set
// neither keyword nor day. Returns the number of rows added.
int SearchChannel(const ChannelEntries& entries, int index, const SearchValues& values,
                  std::vector<SearchRow>& rows);

// Past this many rows a search of every channel stops after the channel that passed it.
inline constexpr int kSearchRowLimit = 1000;

struct SearchResult {
  std::vector<SearchRow> rows;
  std::string strWarning;  // the limit's warning when a search of every channel stopped
};

// Scope 1 searches every record in index order, stopping after the channel that takes the
// total past kSearchRowLimit. Scope 0 searches the records in `chosen` (a channel, or the
// channels directly under a group, in tree order) with no limit. The channels are read on
// SearchThreads() threads; the rows are those of reading one channel after another.
SearchResult RunSearch(const ChannelEntries& entries, const SearchValues& values,
                       const std::vector<int>& chosen);
// The same on `threads` threads (1: one channel after another on the calling thread).
SearchResult RunSearch(const ChannelEntries& entries, const SearchValues& values,
                       const std::vector<int>& chosen, int threads);

// The most threads a search reads on: past a few, the files come no faster (the copies out of
// the page cache share the memory's bandwidth), and the machine's other work keeps its cores.
inline constexpr int kMaxSearchThreads = 4;
// The threads a search reads on: the machine's cores, at most kMaxSearchThreads.
int SearchThreads();
