/*
 * Brings the counts in channel records back in line with the data files, using file times to avoid
 * opening files that have not changed. MendStaleCounts compares times and has CountStoredItems
 * read the stale files, while ApplyChannelCounts takes counts already made. Both skip deleted
 * records and report only counts that differ.
 */
#include "store/channel_counts.h"

#include <sys/stat.h>

#include "platform/paths.h"
#include "store/data_file_lock.h"
#include "store/data_file_name.h"

long long FileTime(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return 0;
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

long long DataFileTime(const std::string& url) {
  return url.empty() ? 0 : FileTime(DataFilePath(url));
}

bool CountStoredItems(const std::string& url, int& all, int& unread) {
  const std::string path = DataFilePath(url);
  // Held until return, so the existence check and the read both happen under the lock.
  DataFileLock lock(path, DataFileLock::kRead);
  if (!FileExists(path)) {
    all = unread = 0;
    return true;
  }
  CRssDoc doc;
  // A file that names another address is refused, so its counts cannot land on this channel.
  if (!doc.ReadDataFile(path).empty() || doc.m_strUrl != url) return false;
  all = doc.GetItemCount();
  unread = doc.GetUnreadCount();
  return true;
}

std::vector<int> MendStaleCounts(ChannelEntries& entries, long long countsTime) {
  std::vector<int> changed;
  for (size_t i = 0; i < entries.size(); ++i) {
    ChannelEntry& entry = entries[i];
    if (entry.bDeleted != 0) continue;
    const long long fileTime = DataFileTime(entry.strLink);
    // File times come from a coarse clock: a file of the same time as config.xml may have
    // been written after it, so it is counted again.
    const bool stale = entry.nCountsFileTime != 0
                           ? fileTime != entry.nCountsFileTime
                           : fileTime >= countsTime || (fileTime == 0 && entry.nAllNewsNum != 0);
    // A record from config.xml with 5 items but no file has time 0 and is stale, so it drops to 0;
    // one already at 0 is left alone.
    if (!stale) continue;
    int all = 0;
    int unread = 0;
    if (!CountStoredItems(entry.strLink, all, unread)) continue;
    // This time was taken before counting, so a write in between leaves an older time here and
    // causes a recount. It is stored even when the counts agree, to spare the next call.
    entry.nCountsFileTime = fileTime;
    if (all == entry.nAllNewsNum && unread == entry.nUnReadNewsNum) continue;
    entry.nAllNewsNum = all;
    entry.nUnReadNewsNum = unread;
    changed.push_back(static_cast<int>(i));
  }
  return changed;
}

bool ApplyChannelCounts(ChannelEntries& entries, const ChannelCounts& counts) {
  bool changed = false;
  for (ChannelEntry& entry : entries) {
    if (entry.bDeleted != 0) continue;
    const auto found = counts.find(entry.strLink);
    if (found == counts.end()) continue;
    changed |=
        entry.nAllNewsNum != found->second.first || entry.nUnReadNewsNum != found->second.second;
    entry.nAllNewsNum = found->second.first;
    entry.nUnReadNewsNum = found->second.second;
  }
  return changed;
}
