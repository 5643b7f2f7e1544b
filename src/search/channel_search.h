#pragma once

// The search of one channel's data file: every item whose title holds the keyword and whose
// day lies in the range becomes a row, in the order of the file. What it keeps from one channel
// to the next (the reading window, the day values) makes it cheap to run over many; one
// ChannelSearch serves one thread.

#include <vector>

#include "search/search_day.h"
#include "search/search_engine.h"
#include "search/title_matcher.h"
#include "store/channel_entry.h"
#include "store/data_file_scan.h"

class ChannelSearch {
 public:
  // `values` must outlive the search.
  explicit ChannelSearch(const SearchValues& values);

  // The rows of record `index` in `found` (emptied first), in the order of its items. Nothing
  // for an unknown or deleted record, a channel without a data file, or values that set neither
  // keyword nor day; an unreadable file gives the items read before the fault.
  void Run(const ChannelEntries& entries, int index, std::vector<SearchRow>& found);

 private:
  const SearchValues& values_;
  bool byDay_;
  TitleMatcher title_;
  DataFileScan scan_;
  DayValueCache days_;
  std::vector<DataFileScan::PlacedItem> placed_;
};
