/*
 * Builds the labels channels show, and copies a document's counts into the live records that share
 * its address.
 */
#include "channel_entry.h"

#include "platform/code_page.h"
#include "platform/text.h"
#include "store/channel_counts.h"

std::string ChannelLabel(const ChannelEntry& entry) {
  return Format("%s(%d/%d)", entry.strName.c_str(), entry.nUnReadNewsNum, entry.nAllNewsNum);
}

std::string ChannelNodeLabel(const ChannelEntry& entry) {
  // Converted once, on the first call, and reused for later labels.
  static const std::string gone = Utf8ToAnsi("（已失效）", true);
  return entry.nGone != kChannelLive ? ChannelLabel(entry) + gone : ChannelLabel(entry);
}

std::vector<int> UpdateChannelCounts(ChannelEntries& entries, const CRssDoc& doc) {
  const int all = doc.GetItemCount();
  const int unread = doc.GetUnreadCount();
  // MendStaleCounts compares the file with this time, so a write that changes it after this point
  // gets the channel counted again.
  const long long fileTime = DataFileTime(doc.m_strUrl);
  std::vector<int> changed;
  for (size_t i = 0; i < entries.size(); ++i) {
    ChannelEntry& entry = entries[i];
    if (entry.bDeleted != 0 || entry.strLink != doc.m_strUrl) continue;
    entry.nAllNewsNum = all;
    entry.nUnReadNewsNum = unread;
    entry.nCountsFileTime = fileTime;
    changed.push_back(static_cast<int>(i));
  }
  return changed;
}
