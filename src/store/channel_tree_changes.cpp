#include "store/channel_tree_changes.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

struct Placed {
  const ChannelEntry* entry;
  GroupPath group;
};

using Group = ChannelTreeChanges::AddedGroup;

// Every channel with its group, in file order, and every group with its path.
void Walk(const std::vector<ChannelTreeNode>& nodes, const ChannelEntries& entries, GroupPath& path,
          std::vector<Placed>& channels, std::vector<Group>& groups) {
  for (const ChannelTreeNode& node : nodes) {
    if (node.isGroup) {
      path.push_back(node.name);
      groups.push_back({path, node.open});
      Walk(node.children, entries, path, channels, groups);
      path.pop_back();
    } else if (node.entry >= 0 && node.entry < static_cast<int>(entries.size())) {
      channels.push_back({&entries[static_cast<size_t>(node.entry)], path});
    }
  }
}

bool SameSettings(const ChannelEntry& a, const ChannelEntry& b) {
  return a.strName == b.strName && a.nTTU == b.nTTU && a.nMaxNewsNum == b.nMaxNewsNum &&
         a.strEncoding == b.strEncoding && a.strUser == b.strUser && a.nGone == b.nGone;
}

}  // namespace

ChannelTreeChanges DiffChannelTrees(const ChannelTree& before, const ChannelTree& after) {
  std::vector<Placed> old, now;
  std::vector<Group> oldGroups, nowGroups;
  GroupPath path;
  Walk(before.roots, before.entries, path, old, oldGroups);
  Walk(after.roots, after.entries, path, now, nowGroups);

  ChannelTreeChanges changes;
  std::set<GroupPath> known;
  for (const Group& group : oldGroups)
    known.insert(group.path);
  for (const Group& group : nowGroups) {
    if (!known.count(group.path)) changes.addedGroups.push_back(group);
  }

  std::map<std::string, std::vector<const Placed*>> oldByLink;
  for (const Placed& p : old)
    oldByLink[p.entry->strLink].push_back(&p);
  std::map<std::string, int> seen;
  for (const Placed& p : now) {
    const int occurrence = seen[p.entry->strLink]++;
    const std::vector<const Placed*>& was = oldByLink[p.entry->strLink];
    if (occurrence >= static_cast<int>(was.size())) {
      changes.addedChannels.push_back({*p.entry, p.group});
    } else if (!SameSettings(*was[static_cast<size_t>(occurrence)]->entry, *p.entry)) {
      changes.changedChannels.push_back({occurrence, *p.entry});
    }
  }
  for (const auto& [link, was] : oldByLink) {
    const int left = seen.count(link) ? seen[link] : 0;
    for (int i = left; i < static_cast<int>(was.size()); ++i)
      changes.removedLinks.push_back(link);
  }
  return changes;
}
