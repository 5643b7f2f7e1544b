/*
 * Compares the server's tree now, the server's tree at the last sync and the local one, and turns
 * the differences into an ordered list of steps; a second half carries such a list out on a
 * ChannelTree. Planning never touches the local tree, so Planner remembers which groups its own
 * steps will have made or renamed. Groups are named by path and channels by record index, so the
 * steps must run in the order given. A record's feed id tells its state by sign: above 0 synced, 0
 * local, below 0 gone from the server.
 */
#include "tree_mapping.h"

#include <algorithm>
#include <set>

#include "platform/code_page.h"

namespace {

using Path = std::vector<std::string>;

std::string Cp(const std::string& utf8) { return Utf8ToAnsi(utf8, true); }

const ChannelTreeNode* FindIn(const std::vector<ChannelTreeNode>& nodes, const std::string& name) {
  for (const ChannelTreeNode& node : nodes) {
    if (node.isGroup && node.name == name) return &node;
  }
  return nullptr;
}

// An empty path gives null, not the top level, so callers that can mean the top level have to test
// for it first.
const ChannelTreeNode* FindGroupConst(const ChannelTree& tree, const Path& path) {
  const std::vector<ChannelTreeNode>* level = &tree.roots;
  const ChannelTreeNode* found = nullptr;
  for (const std::string& name : path) {
    found = FindIn(*level, name);
    if (!found) return nullptr;
    level = &found->children;
  }
  return found;
}

// Subgroups count only through the channels in them: a group holding nothing but empty groups is
// empty. A node counts by its index alone, so a channel marked as gone still keeps its group.
bool HasChannels(const ChannelTreeNode& group, const ChannelEntries& entries) {
  for (const ChannelTreeNode& child : group.children) {
    if (child.isGroup) {
      if (HasChannels(child, entries)) return true;
      continue;
    }
    if (child.entry >= 0 && child.entry < static_cast<int>(entries.size())) return true;
  }
  return false;
}

// Takes the node of record `entry` out of wherever it is; true when found.
bool Detach(std::vector<ChannelTreeNode>& nodes, int entry, ChannelTreeNode& taken) {
  for (auto it = nodes.begin(); it != nodes.end(); ++it) {
    if (!it->isGroup && it->entry == entry) {
      taken = std::move(*it);
      nodes.erase(it);
      // The search must end here, as the erase has invalidated the iterator.
      return true;
    }
    if (it->isGroup && Detach(it->children, entry, taken)) return true;
  }
  return false;
}

bool ContainsEntry(const std::vector<ChannelTreeNode>& nodes, int entry) {
  for (const ChannelTreeNode& node : nodes) {
    if (!node.isGroup && node.entry == entry) return true;
    if (node.isGroup && ContainsEntry(node.children, entry)) return true;
  }
  return false;
}

// Plans the steps while keeping track of the groups the plan makes or renames.
class Planner {
 public:
  Planner(const ChannelTree& tree, std::string root) : tree_(tree), root_(std::move(root)) {}

  // Answers for the tree as it will be once the steps so far have run. After A is renamed B, A is
  // free and B is taken, so a later rename of C to A can go ahead although the unchanged tree
  // still shows an A.
  bool GroupExists(const Path& path) const {
    return planned_.count(path) > 0 ||
           (FindGroupConst(tree_, path) && renamedAway_.count(path) == 0);
  }

  // Works from the top down so that each parent is there before its child. For {R, News} with only
  // R present, depth 1 is skipped and depth 2 adds News with {R} as its parent.
  void EnsureGroup(const Path& path) {
    for (size_t depth = 1; depth <= path.size(); ++depth) {
      const Path prefix(path.begin(), path.begin() + static_cast<long>(depth));
      if (GroupExists(prefix)) continue;
      TreeChange change;
      change.kind = TreeChange::kAddGroup;
      change.group.assign(prefix.begin(), prefix.end() - 1);
      change.name = prefix.back();
      changes_.push_back(std::move(change));
      planned_.insert(prefix);
    }
  }

  void RenameGroup(const Path& from, const std::string& to) {
    Path target(from.begin(), from.end() - 1);
    target.push_back(to);
    // Groups are found by name, so a second group of the same name beside the first could not be
    // reached by path. `from` must not be empty, as its last name is cut off above.
    if (!GroupExists(from) || GroupExists(target)) return;
    TreeChange change;
    change.kind = TreeChange::kRenameGroup;
    change.group = from;
    change.name = to;
    changes_.push_back(std::move(change));
    renamedAway_.insert(from);
    planned_.insert(target);
  }

  void Add(TreeChange change) { changes_.push_back(std::move(change)); }
  std::vector<TreeChange> Take() { return std::move(changes_); }

 private:
  const ChannelTree& tree_;
  std::string root_;
  std::set<Path> planned_;
  std::set<Path> renamedAway_;
  std::vector<TreeChange> changes_;
};

// The record of a live channel below `group` without a feed id whose address is `url`, or -1.
int UnsyncedChannelIn(const ChannelTreeNode& group, const ChannelEntries& entries,
                      const std::string& url) {
  for (const ChannelTreeNode& child : group.children) {
    if (child.isGroup) {
      const int found = UnsyncedChannelIn(child, entries, url);
      if (found >= 0) return found;
      continue;
    }
    if (child.entry < 0 || child.entry >= static_cast<int>(entries.size())) continue;
    const ChannelEntry& e = entries[static_cast<size_t>(child.entry)];
    // Asking for exactly 0 leaves out channels already synced and also those marked as gone, whose
    // ids are negative.
    if (e.bDeleted == 0 && e.nSyncFeedId == 0 && e.strLink == url) return child.entry;
  }
  return -1;
}

Path CategoryPath(const std::string& root, const RemoteTree& tree, int categoryId) {
  const RemoteCategory* category = tree.FindCategory(categoryId);
  // A feed in no category, or in one the server did not list, lands in the account's group itself.
  if (!category) return {root};
  return {root, Cp(category->title)};
}

std::string ChannelName(const RemoteFeed& feed) {
  return Cp(feed.title.empty() ? feed.url : feed.title);
}

}  // namespace

int FindSyncedEntry(const ChannelTree& tree, int feedId) {
  for (size_t i = 0; i < tree.entries.size(); ++i) {
    const ChannelEntry& e = tree.entries[i];
    // A live record is not enough: without a node in the tree it is not a channel the user has,
    // and the search goes on.
    if (e.bDeleted == 0 && e.nSyncFeedId == feedId &&
        ContainsEntry(tree.roots, static_cast<int>(i)))
      return static_cast<int>(i);
  }
  return -1;
}

bool InAccountGroup(const std::vector<std::string>& path, const std::string& rootName) {
  return !path.empty() && path.front() == rootName;
}

int CategoryOfGroup(const RemoteTree& tree, const std::vector<std::string>& path,
                    const std::string& rootName) {
  // Only the second name counts, so {R, Tech, Linux} stands for the category Tech just as {R,
  // Tech} does. Titles are converted before comparing because the path is in the code page.
  if (!InAccountGroup(path, rootName) || path.size() < 2) return 0;
  for (const RemoteCategory& category : tree.categories) {
    if (Cp(category.title) == path[1]) return category.id;
  }
  return 0;
}

ChannelTreeNode* FindGroup(ChannelTree& tree, const std::vector<std::string>& path) {
  return const_cast<ChannelTreeNode*>(FindGroupConst(tree, path));
}

// The order of the steps matters: category renames and additions come first so that later paths
// use the new names, then the feeds, then the lost feeds, and the removal of old groups last, when
// moved channels have left them.
std::vector<TreeChange> MapServerTree(const ChannelTree& tree, const RemoteTree& remote,
                                      const RemoteTree& previous, const std::string& rootName,
                                      const ChannelDefaults& defaults,
                                      const std::map<int, std::string>& subscribedHere) {
  Planner plan(tree, rootName);
  plan.EnsureGroup({rootName});
  const ChannelTreeNode* root = FindGroupConst(tree, {rootName});
  // Records already given to a feed in this plan. The tree still shows them with id 0, so without
  // this set two feeds with one address could both claim the same record.
  std::set<int> linked;
  // The channel of this side that a feed new to this side is, or -1.
  const auto madeHere = [&](const RemoteFeed& feed) {
    // With no account group in the tree yet, there is no local channel to match; the group exists
    // just as a planned step.
    if (!root) return -1;
    const auto asked = subscribedHere.find(feed.id);
    int entry = -1;
    if (asked != subscribedHere.end())
      entry = UnsyncedChannelIn(*root, tree.entries, asked->second);
    if (entry < 0) entry = UnsyncedChannelIn(*root, tree.entries, Cp(feed.url));
    // An entry of -1 is never in the set, so "not found" passes through unchanged.
    return linked.count(entry) ? -1 : entry;
  };

  // Categories renamed there, then new ones (an empty category shows too).
  for (const RemoteCategory& category : remote.categories) {
    const RemoteCategory* before = previous.FindCategory(category.id);
    if (before && before->title != category.title)
      plan.RenameGroup({rootName, Cp(before->title)}, Cp(category.title));
    // A category known from the last sync is not made again here, so a group deleted on this side
    // stays away until a feed has to be placed in it.
    if (!before) plan.EnsureGroup({rootName, Cp(category.title)});
  }

  for (const RemoteFeed& feed : remote.feeds) {
    const int entry = FindSyncedEntry(tree, feed.id);
    const Path target = CategoryPath(rootName, remote, feed.categoryId);
    if (entry < 0) {
      // Feed 7, once marked as gone, is stored as -7. If the server lists 7 again, that record
      // keeps a second channel from being added.
      if (FindSyncedEntry(tree, -feed.id) >= 0) continue;  // kept as gone
      const int here = madeHere(feed);
      if (here >= 0) {
        linked.insert(here);
        TreeChange change;
        change.kind = TreeChange::kLinkChannel;
        change.entry = here;
        change.channel.nSyncFeedId = feed.id;
        plan.Add(std::move(change));
        continue;
      }
      plan.EnsureGroup(target);
      TreeChange change;
      change.kind = TreeChange::kAddChannel;
      change.group = target;
      change.channel.strName = ChannelName(feed);
      change.channel.strLink = Cp(feed.url);
      change.channel.nTTU = defaults.nTTU;
      change.channel.nMaxNewsNum = defaults.nMaxNewsNum;
      change.channel.nSyncFeedId = feed.id;
      plan.Add(std::move(change));
      continue;
    }
    const RemoteFeed* before = previous.FindFeed(feed.id);
    // Without an earlier state there is nothing to tell a change there from one made here, so name
    // and place stay as they are.
    if (!before) continue;
    // If the server's title went from "Old" to "New", a record named "Old" follows, while one the
    // user called "Mine" keeps its name. ChannelName puts the address in for an empty title, so
    // untitled feeds compare the same way.
    if (before->title != feed.title &&
        tree.entries[static_cast<size_t>(entry)].strName == ChannelName(*before)) {
      TreeChange change;
      change.kind = TreeChange::kRenameChannel;
      change.entry = entry;
      change.name = ChannelName(feed);
      plan.Add(std::move(change));
    }
    // Compares the server's two states and not where the channel stands here: a move made here
    // holds until the server itself changes the category.
    if (before->categoryId != feed.categoryId) {
      plan.EnsureGroup(target);
      TreeChange change;
      change.kind = TreeChange::kMoveChannel;
      change.entry = entry;
      change.group = target;
      plan.Add(std::move(change));
    }
  }

  for (size_t i = 0; i < tree.entries.size(); ++i) {
    const ChannelEntry& e = tree.entries[i];
    // Skips local channels (0) and those already marked as gone (below 0), so a loss is planned
    // just once.
    if (e.bDeleted != 0 || e.nSyncFeedId <= 0 || remote.FindFeed(e.nSyncFeedId)) continue;
    if (!ContainsEntry(tree.roots, static_cast<int>(i))) continue;
    TreeChange change;
    change.kind = TreeChange::kMarkGone;
    change.entry = static_cast<int>(i);
    plan.Add(std::move(change));
  }

  for (const RemoteCategory& category : previous.categories) {
    if (remote.FindCategory(category.id)) continue;
    TreeChange change;
    change.kind = TreeChange::kRemoveGroupIfEmpty;
    change.group = {rootName, Cp(category.title)};
    plan.Add(std::move(change));
  }
  return plan.Take();
}

void ApplyTreeChanges(ChannelTree& tree, const std::vector<TreeChange>& changes) {
  for (const TreeChange& change : changes) {
    switch (change.kind) {
      case TreeChange::kAddGroup: {
        ChannelTreeNode* parent = change.group.empty() ? nullptr : FindGroup(tree, change.group);
        // A null parent means the top level to AddGroup, so a missing parent has to stop here or
        // the group would end up there.
        if (!change.group.empty() && !parent) break;
        tree.AddGroup(change.name, /*open=*/true, parent);
        break;
      }
      case TreeChange::kRenameGroup:
        if (ChannelTreeNode* group = FindGroup(tree, change.group)) group->name = change.name;
        break;
      case TreeChange::kRemoveGroupIfEmpty: {
        ChannelTreeNode* group = FindGroup(tree, change.group);
        if (!group || HasChannels(*group, tree.entries)) break;
        const Path parentPath(change.group.begin(), change.group.end() - 1);
        std::vector<ChannelTreeNode>& siblings =
            parentPath.empty() ? tree.roots : FindGroup(tree, parentPath)->children;
        siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                      [&](const ChannelTreeNode& n) {
                                        return n.isGroup && n.name == change.group.back();
                                      }),
                       siblings.end());
        break;
      }
      case TreeChange::kAddChannel:
        if (ChannelTreeNode* group = FindGroup(tree, change.group))
          tree.AddChannel(change.channel, group);
        break;
      case TreeChange::kRenameChannel:
        if (change.entry >= 0 && change.entry < static_cast<int>(tree.entries.size()))
          tree.entries[static_cast<size_t>(change.entry)].strName = change.name;
        break;
      case TreeChange::kMoveChannel: {
        ChannelTreeNode* group = FindGroup(tree, change.group);
        ChannelTreeNode node;
        // The group is tested before Detach runs; the other way round, a missing group would leave
        // the channel with no node.
        if (group && Detach(tree.roots, change.entry, node)) {
          // The detach may have moved nodes around: find the group again.
          FindGroup(tree, change.group)->children.push_back(std::move(node));
        }
        break;
      }
      case TreeChange::kMarkGone:
        if (change.entry >= 0 && change.entry < static_cast<int>(tree.entries.size())) {
          ChannelEntry& e = tree.entries[static_cast<size_t>(change.entry)];
          // The sign turns only once: 7 becomes -7, and the same step applied again leaves -7.
          if (e.nSyncFeedId > 0) e.nSyncFeedId = -e.nSyncFeedId;
          e.nGone = kGoneFromSyncServer;
        }
        break;
      case TreeChange::kLinkChannel:
        if (change.entry >= 0 && change.entry < static_cast<int>(tree.entries.size())) {
          ChannelEntry& e = tree.entries[static_cast<size_t>(change.entry)];
          e.nSyncFeedId = change.channel.nSyncFeedId;
          e.nGone = kChannelLive;  // its items come from the server from now on
        }
        break;
    }
  }
}
