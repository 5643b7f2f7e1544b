#pragma once

// The search of a list of channels on a few threads at once. Each thread takes the next channel
// of the list, reads it alone, and hands its rows over; they are placed channel after channel in
// the list's order, exactly as a search of one channel after another places them, and the limit
// is counted in that order too, so the rows are the same whatever the number of threads.
//
// The data files are read without the data-file lock: every writer replaces a file whole
// (written beside it, then renamed over it), so a file once opened is one consistent version,
// the one before a replacement or the one after it, for as long as it is read.

#include <vector>

#include "search/search_engine.h"
#include "store/channel_entry.h"

struct SweepResult {
  std::vector<SearchRow> rows;  // placed as the unsorted list shows them
  bool stopped = false;         // the limit was passed
};

// Searches the records `channels` in that order on up to `threads` threads (1: on the calling
// thread alone). With `limit` above 0, stops after the channel that takes the total past it;
// channels after that one may have been read meanwhile, but add nothing.
SweepResult SweepChannels(const ChannelEntries& entries, const SearchValues& values,
                          const std::vector<int>& channels, int limit, int threads);
