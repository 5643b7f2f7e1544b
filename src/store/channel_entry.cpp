#include "channel_entry.h"

#include "platform/text.h"
#include "store/channel_counts.h"
#include "store/store_texts.h"

std::string ChannelLabel(const ChannelEntry& entry) {
  // The counts stay at the end, where those who read the label look for them.
  const std::string& gone = entry.nSyncFeedId < 0 ? store_texts::GoneFromServer() : std::string();
  return Format("%s%s(%d/%d)", entry.strName.c_str(), gone.c_str(), entry.nUnReadNewsNum,
                entry.nAllNewsNum);
}

std::vector<int> UpdateChannelCounts(ChannelEntries& entries, const CRssDoc& doc) {
  const int all = doc.GetItemCount();
  const int unread = doc.GetUnreadCount();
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
