#pragma once

// A group named on the command line (--group), by its path or a bare name (group_path.h).

#include <string>

#include "store/channel_tree.h"

// The group `utf8Path` names. Null, with `error` set (UTF-8), when none does or when a bare name
// fits several groups (the message lists their paths).
ChannelTreeNode* FindGroupArg(ChannelTree& tree, const std::string& utf8Path, std::string& error);
