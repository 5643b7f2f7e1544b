#include "cli/count_writeback.h"

#include <iostream>

#include "platform/paths.h"
#include "platform/reader_lock.h"
#include "store/channel_tree.h"

void WriteCountsToTree(const ChannelCounts& counts) {
  if (counts.empty()) return;
  const std::string dir = GetAppDir();
  if (IsReaderRunning(dir)) return;
  ReaderLock lock;
  if (!lock.Acquire(dir)) return;
  const std::string path = ChannelTreePath();
  if (!FileExists(path)) return;
  ChannelTreeReading reading;
  ChannelTree tree = LoadChannelTree(path, reading);
  if (reading.damaged) return;  // never written back in part
  if (!ApplyChannelCounts(tree.entries, counts)) return;
  if (!SaveChannelTree(tree, path))
    std::cerr << "无法写入 " << path << "：频道的新闻数目没有更新。\n";
}
