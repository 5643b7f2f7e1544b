#pragma once

// The channel tree as config.xml holds it: groups and channels in order, with no Qt. The tree
// view fills its control from this tree when the program starts and builds it back from its
// control when the program closes.

#include <string>
#include <vector>

#include "store/channel_entry.h"

struct ChannelTreeNode {
  bool isGroup = false;
  std::string name;   // a group's name (code page); channels take theirs from their record
  bool open = false;  // a group's expanded state
  int entry = -1;     // a channel's index in ChannelTree::entries; -1 for a group
  std::vector<ChannelTreeNode> children;
};

struct ChannelTree {
  std::vector<ChannelTreeNode> roots;
  ChannelEntries entries;  // one record per channel node, in the order the nodes were read

  // Appends a group as the last child of `parent` (null: the top level) and returns it.
  ChannelTreeNode& AddGroup(const std::string& name, bool open, ChannelTreeNode* parent = nullptr);
  // Appends a record and its channel node as the last child of `parent`; returns the node.
  ChannelTreeNode& AddChannel(const ChannelEntry& entry, ChannelTreeNode* parent = nullptr);
};

// How the tree file read.
struct ChannelTreeReading {
  bool exists = false;   // there was a file to read
  bool damaged = false;  // it held more than could be read, or could not be read at all
};

// Reads the tree file. A missing or blank file gives an empty tree and is no damage. A file
// that is not XML, is nested too deep or lacks the config / tree elements gives whatever was
// read before its fault; NUL bytes are passed over and a DOCTYPE's internal subset is ignored;
// such a file is damaged. A name written in GBK rather than UTF-8 is read as GBK (no damage).
ChannelTree LoadChannelTree(const std::string& path, ChannelTreeReading& reading);
// The same, for callers that need not know.
ChannelTree LoadChannelTree(const std::string& path);

// Writes the tree file whole (a read-only file is made writable and replaced). Records of
// deleted channels are written only if a node still names them. False when it could not be
// written; the old file is then as it was.
bool SaveChannelTree(const ChannelTree& tree, const std::string& path);

// The path of config.xml in the state folder.
std::string ChannelTreePath();
