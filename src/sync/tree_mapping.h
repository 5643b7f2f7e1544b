#pragma once

// The server's tree in ours: the account is one top-level group ("同步：<host>"), its subgroups
// are the server's categories, its channels the server's feeds (a feed in no category sits in
// the account's group itself); each synced channel carries its feed id (ChannelEntry's
// nSyncFeedId). What the sync changes is a list of steps, so that the tool applies them to a
// ChannelTree and the window to its tree view, each the same way:
//   - a feed new on the server: a channel, in its category's group (made when missing), unless
//     a channel of this side in the account's group is that feed (subscribed here: it takes
//     the feed's id where it stands);
//   - a feed the server lost: its channel stays, with its items, marked as gone (negative id);
//   - a feed renamed or moved on the server since the last sync: the channel follows, unless it
//     was renamed here (a rename or move made here stays: the API cannot carry it);
//   - a category new, renamed or removed on the server: the group appears, is renamed (when it
//     still has the old name), or goes once it is empty.
// Group names and channel names are code page.

#include <map>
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
    kLinkChannel,         // record `entry` becomes the feed channel.nSyncFeedId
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
// the last sync (empty at the first). `rootName`: the account's group. `subscribedHere`: the
// feeds this sync subscribed there, with the address of the channel that asked (the server may
// have found the feed at another address); a channel of the account's group without a feed id
// whose address is the feed's is that feed too.
std::vector<TreeChange> MapServerTree(const ChannelTree& tree, const RemoteTree& remote,
                                      const RemoteTree& previous, const std::string& rootName,
                                      const ChannelDefaults& defaults,
                                      const std::map<int, std::string>& subscribedHere = {});

// Applies the steps to `tree`. A step whose group or record is not there is passed over.
void ApplyTreeChanges(ChannelTree& tree, const std::vector<TreeChange>& changes);

// The group at `path`, or null.
ChannelTreeNode* FindGroup(ChannelTree& tree, const std::vector<std::string>& path);

// The live record of `feedId` (> 0 or the negative id of a gone feed), or -1.
int FindSyncedEntry(const ChannelTree& tree, int feedId);

// Whether a group's path (names from the top level) is the account's group or lies in it.
bool InAccountGroup(const std::vector<std::string>& path, const std::string& rootName);
// The server's category (in `tree`) that a group of the account's stands for: the one titled
// as the group just below the account's; 0 for the account's group itself or a group of no
// category the server has.
int CategoryOfGroup(const RemoteTree& tree, const std::vector<std::string>& path,
                    const std::string& rootName);
