/*
 * Checks what the user entered, then searches and returns rows in the order of the unsorted list.
 * PrepareSearch comes first, since the search takes the values it fills. RunSearch derives the
 * channel list and the limit from the scope and leaves reading and placing to SweepChannels, while
 * SearchChannel handles one channel on the calling thread and merges its rows into those passed
 * in.
 */
#include "search_engine.h"

#include <algorithm>
#include <thread>
#include <utility>

#include <sched.h>

#include "platform/text.h"
#include "search/channel_search.h"
#include "search/channel_sweep.h"
#include "search/inserted_rows.h"
#include "search/search_texts.h"

SearchRefusal PrepareSearch(const SearchInput& input, SearchValues& values) {
  std::string keyword = Trim(input.strKeyword);
  if (keyword.empty() && input.timeStart == 0 && input.timeEnd == 0) {
    return SearchRefusal::kNoKeyword;
  }
  if (input.nScope == 0 && !input.bChannelChosen) return SearchRefusal::kNoChannel;
  values.strKeyword = AsciiToLower(keyword);
  values.nScope = input.nScope;
  values.timeStart = input.timeStart;
  values.timeEnd = input.timeEnd;
  // Swap only when both bounds are set: 0 means open, so a start without an end would otherwise
  // become an end without a start.
  if (values.timeStart != 0 && values.timeEnd != 0 && values.timeEnd < values.timeStart) {
    std::swap(values.timeStart, values.timeEnd);
  }
  return SearchRefusal::kNone;
}

std::string RefusalText(SearchRefusal refusal) {
  switch (refusal) {
    case SearchRefusal::kNoKeyword:
      return search_texts::NoKeyword();
    case SearchRefusal::kNoChannel:
      return search_texts::NoChannel();
    case SearchRefusal::kNone:
      break;
  }
  return std::string();
}

int SearchChannel(const ChannelEntries& entries, int index, const SearchValues& values,
                  std::vector<SearchRow>& rows) {
  ChannelSearch search(values);
  std::vector<SearchRow> found;
  search.Run(entries, index, found);
  // Rows already held are the starting order; with three of them, a new row at position 1 goes in
  // second and one at position 9 goes last.
  InsertedRows placed(std::move(rows));
  for (SearchRow& row : found)
    placed.Add(std::move(row));
  rows = placed.Take();
  // Moving the rows out leaves the vector's size unchanged, so it still counts them.
  return static_cast<int>(found.size());
}

int SearchThreads() {
  // The cores this process may run on (a process held to fewer by its affinity gets fewer).
  cpu_set_t allowed;
  const int cores = sched_getaffinity(0, sizeof(allowed), &allowed) == 0
                        ? CPU_COUNT(&allowed)
                        : static_cast<int>(std::thread::hardware_concurrency());
  // hardware_concurrency may return 0 when the count is unknown; the clamp makes that 1.
  return std::clamp(cores, 1, kMaxSearchThreads);
}

SearchResult RunSearch(const ChannelEntries& entries, const SearchValues& values,
                       const std::vector<int>& chosen) {
  return RunSearch(entries, values, chosen, SearchThreads());
}

SearchResult RunSearch(const ChannelEntries& entries, const SearchValues& values,
                       const std::vector<int>& chosen, int threads) {
  const bool all = values.nScope == 1;
  std::vector<int> every;
  if (all) {
    every.resize(entries.size());
    for (size_t i = 0; i < every.size(); ++i)
      every[i] = static_cast<int>(i);
  }
  SweepResult swept =
      SweepChannels(entries, values, all ? every : chosen, all ? kSearchRowLimit : 0, threads);
  SearchResult result;
  result.rows = std::move(swept.rows);
  if (swept.stopped) result.strWarning = search_texts::TooManyResults();
  return result;
}
