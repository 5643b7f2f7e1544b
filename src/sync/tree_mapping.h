#pragma once

// The server's tree in ours: the account is one top-level group ("同步：<host>"), its subgroups
// are the server's categories, its channels the server's feeds (a feed in no category sits in
// the account's group itself); each synced channel carries its feed id (ChannelEntry's
// nSyncFeedId). What the sync changes is a list of steps, so that the tool applies them to a
// ChannelTree and the window to its tree view, each the same way:
//   - a feed new on the server: a channel, in its category's group (made when missing);
//   - a feed the server lost: its channel stays, with its items, marked as gone (negative id);
//   - a feed renamed or moved on the server since the last sync: the channel follows, unless it
//     was renamed here (a rename or move made here stays: the API cannot carry it);
//   - a category new, renamed or removed on the server: the group appears, is renamed (when it
//     still has the old name), or goes once it is empty.
// Group names and channel names are code page.

#include <string>
#include <vector>

#include "store/channel_tree.h"
#include "sync/sync_service.h"

struct TreeChange {
  enum Kind {
    kAddGroup,            // a group `name` as the last child of `group`
    kRenameGroup,         // the group `group` is renamed `name`
    kRemoveGroupIfEmpty,  // the group `group` goes if nothing is in it
    kAddChannel,          // `channel` as the last child of `group`
    kRenameChannel,       // record `entry` is renamed `name`
    kMoveChannel,         // record `entry`'s node moves into `group`
    kMarkGone,            // record `entry`'s feed is no longer on the server
  };
  Kind kind = kAddGroup;
  std::vector<std::string> group;  // a group's path of names from the top level
  std::string name;
  int entry = -1;
  ChannelEntry channel;
};

struct ChannelDefaults {
  int nTTU = 60;
  int nMaxNewsNum = 500;
};

// The steps that bring `tree` to the server's `remote`, `previous` being the server's tree at
// the last sync (empty at the first). `rootName`: the account's group.
std::vector<TreeChange> MapServerTree(const ChannelTree& tree, const RemoteTree& remote,
                                      const RemoteTree& previous, const std::string& rootName,
                                      const ChannelDefaults& defaults);

// Applies the steps to `tree`. A step whose group or record is not there is passed over.
void ApplyTreeChanges(ChannelTree& tree, const std::vector<TreeChange>& changes);

// The group at `path`, or null.
ChannelTreeNode* FindGroup(ChannelTree& tree, const std::vector<std::string>& path);

// The live record of `feedId` (> 0 or the negative id of a gone feed), or -1.
int FindSyncedEntry(const ChannelTree& tree, int feedId);
