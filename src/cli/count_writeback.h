#pragma once

// The tool's commands that change data files leave config.xml's counts equal to those files:
// once per command, under the state folder's lock. While a reader holds that lock, config.xml
// is the reader's (it rewrites it from its own tree) and it mends the counts itself.

#include "store/channel_counts.h"

// Gives the channels of `counts` their counts in config.xml. Nothing when none changed, when
// a reader runs, or when another command holds the lock.
void WriteCountsToTree(const ChannelCounts& counts);
