#pragma once

// The tool's commands that change data files leave config.xml's counts equal to those files:
// once per command, under the state folder's lock. While a reader holds that lock, config.xml
// is the reader's (it rewrites it from its own tree) and it mends the counts itself.

#include <map>
#include <string>

#include "store/channel_counts.h"

// What an update found beyond the counts, by the address config.xml holds: channels whose
// server moved them for good (to the new address; a move to another host drops their user, whose
// password was for the old one), and channels whose gone mark changed (ChannelGone).
struct ChannelChanges {
  std::map<std::string, std::string> moved;
  std::map<std::string, int> gone;
  bool empty() const { return moved.empty() && gone.empty(); }
};

// Gives the channels of `counts` their counts in config.xml, after `changes` (so counts name
// the new addresses). Nothing when none changed, when a reader runs, or when another command
// holds the lock.
void WriteCountsToTree(const ChannelCounts& counts, const ChannelChanges& changes = {});
