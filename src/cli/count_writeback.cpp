/*
 * Carries moved addresses, gone marks and counts into the channel tree file. WriteCountsToTree
 * takes the lock before it loads the tree, so reading, changing and saving happen under one lock.
 */
#include "cli/count_writeback.h"

#include <iostream>

#include "platform/paths.h"
#include "platform/reader_lock.h"
#include "store/channel_tree.h"
#include "store/feed_address.h"

namespace {

bool ApplyChannelChanges(ChannelEntries& entries, const ChannelChanges& changes) {
  bool changed = false;
  for (ChannelEntry& entry : entries) {
    if (entry.bDeleted != 0) continue;
    const auto moved = changes.moved.find(entry.strLink);
    if (moved != changes.moved.end()) {
      if (AddressHost(moved->second) != AddressHost(entry.strLink)) entry.strUser.clear();
      entry.strLink = moved->second;
      // A moved channel is live again, and the gone lookup below already uses its new address.
      entry.nGone = kChannelLive;
      changed = true;
    }
    const auto gone = changes.gone.find(entry.strLink);
    if (gone != changes.gone.end() && entry.nGone != gone->second) {
      entry.nGone = gone->second;
      changed = true;
    }
  }
  return changed;
}

}  // namespace

void WriteCountsToTree(const ChannelCounts& counts, const ChannelChanges& changes) {
  if (counts.empty() && changes.empty()) return;
  const std::string dir = GetAppDir();
  if (IsReaderRunning(dir)) return;
  ReaderLock lock;
  if (!lock.Acquire(dir)) return;
  const std::string path = ChannelTreePath();
  if (!FileExists(path)) return;
  ChannelTreeReading reading;
  ChannelTree tree = LoadChannelTree(path, reading);
  if (reading.damaged) return;  // never written back in part
  const bool changed = ApplyChannelChanges(tree.entries, changes);
  // ApplyChannelCounts stands first so that it runs even when `changed` is already true; the file
  // is saved if either altered the tree.
  if (!ApplyChannelCounts(tree.entries, counts) && !changed) return;
  if (!SaveChannelTree(tree, path))
    std::cerr << "无法写入 " << path << "：频道的新闻数目没有更新。\n";
}
