#pragma once

// Keeping the counts of config.xml equal to the data files. The reader and the command-line
// tool both change data files; config.xml holds each channel's counts as last taken. Whoever
// writes config.xml first mends the counts of the channels whose files changed since their
// counts were taken, so a list or a start never shows "(0/0)" over a full file.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "store/channel_entry.h"
#include "store/channel_tree.h"

// The modification time of the channel's data file in nanoseconds; 0 when it has none.
long long DataFileTime(const std::string& url);

// The file's time of `path` in nanoseconds; 0 when it cannot be looked at.
long long FileTime(const std::string& path);

// Counts what the channel's data file holds (no file: 0 and 0). False when the file is there but
// does not read whole; the counts are then left as they were.
bool CountStoredItems(const std::string& url, int& all, int& unread);

// Recounts every live record whose data file changed since its counts were taken (since
// `countsTime`, the time of config.xml as read, for counts that came from it). Returns the
// indexes of the records whose counts changed.
std::vector<int> MendStaleCounts(ChannelEntries& entries, long long countsTime);

// Counts by channel address: (all, unread).
using ChannelCounts = std::map<std::string, std::pair<int, int>>;

// Gives the counts to every live record of that address; true when any changed.
bool ApplyChannelCounts(ChannelEntries& entries, const ChannelCounts& counts);
