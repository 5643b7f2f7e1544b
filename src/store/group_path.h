#pragma once

// Naming a group of the channel tree by its path: the names from the top level down, joined by
// '/', with a '/' inside a name written "//" ("科技 & 数码/电脑", "A//B/C" is "A/B" then "C").
// The command-line tool names groups so; a bare name may stand for a group at any depth as long
// as only one group has it.

#include <string>
#include <vector>

#include "store/channel_tree.h"

std::vector<std::string> SplitGroupPath(const std::string& path);
std::string JoinGroupPath(const std::vector<std::string>& names);

struct GroupMatch {
  ChannelTreeNode* node = nullptr;
  std::string path;  // the group's full path
};

// The groups `path` names: for a bare name every group of that name at any depth, in tree
// order; for a path of several names the one group reached from the top level. Siblings of one
// name are one path: the last of them is taken. Empty when none is.
std::vector<GroupMatch> FindGroupsByPath(std::vector<ChannelTreeNode>& roots,
                                         const std::string& path);

// The group `path` names, made (with the groups above it) at the end of its parent where
// missing; a bare name that is not found becomes a top-level group. Null for an empty path.
ChannelTreeNode* MakeGroupPath(ChannelTree& tree, const std::string& path);
