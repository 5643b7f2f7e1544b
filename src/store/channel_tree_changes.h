#pragma once

// What another program changed in config.xml while the reader held it: the difference between
// the tree as the reader last read or wrote it and the file as it is now. The reader takes these
// in before it writes, so a channel added, removed or renamed by the tool is never undone.
// Channels are known by their address (a second channel of the same address by its order among
// those); groups by their path of names from the top level. Moves between groups, group renames
// and removals are not looked for: the tool makes none, and the reader's own tree stands there.

#include <string>
#include <vector>

#include "store/channel_tree.h"

// The names of a node's groups, from the top level down; empty for the top level.
using GroupPath = std::vector<std::string>;

struct ChannelTreeChanges {
  struct Added {
    ChannelEntry entry;
    GroupPath group;
  };
  // Channels the other program added, in its file's order, with the group each went into.
  std::vector<Added> addedChannels;
  // Groups it made, parents before children (also those that hold none of the added channels),
  // each open or closed as it left it.
  struct AddedGroup {
    GroupPath path;
    bool open = false;
  };
  std::vector<AddedGroup> addedGroups;
  // Channels it removed: one address for each channel of that address that went.
  std::vector<std::string> removedLinks;
  // Channels whose name, interval, item limit, encoding choice, user or gone mark it changed
  // (an address it changed is a channel removed and one added): the new record,
  // found by the address and the position among the channels of that address.
  struct Changed {
    int occurrence = 0;  // 0 for the first channel of that address, 1 for the second, ...
    ChannelEntry entry;
  };
  std::vector<Changed> changedChannels;

  bool empty() const {
    return addedChannels.empty() && addedGroups.empty() && removedLinks.empty() &&
           changedChannels.empty();
  }
};

ChannelTreeChanges DiffChannelTrees(const ChannelTree& before, const ChannelTree& after);
