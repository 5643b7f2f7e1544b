#include "rss_doc.h"

#include <algorithm>
#include <cstdint>

int LinkHash(const std::string& text) {
  uint32_t h = 0;
  for (char c : text) {
    h = h * 31u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
  }
  return static_cast<int32_t>(h);
}

void CRssDoc::Clear() {
  m_strUrl.clear();
  m_info = RssChannelInfo();
  m_items.clear();
}

int CRssDoc::AddItem(const RssItem& item) {
  m_items.push_back(item);
  return GetItemCount() - 1;
}

void CRssDoc::SetRead(int pos, int read) {
  if (pos < 0 || pos >= GetItemCount()) return;
  RssItem& item = GetItem(pos);
  item.m_bRead = read != 0 ? 1 : 0;
  item.m_bReadChanged = true;
}

void CRssDoc::RemoveItem(int pos) {
  if (pos >= 0 && pos < GetItemCount()) m_items.erase(m_items.begin() + pos);
}

int CRssDoc::GetUnreadCount() const {
  return static_cast<int>(std::count_if(m_items.begin(), m_items.end(),
                                        [](const RssItem& item) { return item.m_bRead == 0; }));
}

namespace {

// Removes items from position 0 while more than `keep` remain (`keep` may be negative).
void DropOldestBeyond(RssItemArray& items, long long keep) {
  const long long excess = static_cast<long long>(items.size()) - keep;
  if (excess <= 0) return;
  const auto drop = static_cast<size_t>(std::min<long long>(excess, items.size()));
  items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(drop));
}

bool SameLink(const RssItem& stored, const RssItem& fresh) {
  if (stored.m_nLinkHash != 0 && fresh.m_nLinkHash != 0 &&
      stored.m_nLinkHash != fresh.m_nLinkHash) {
    return false;
  }
  return stored.m_strLink == fresh.m_strLink;
}

}  // namespace

bool CRssDoc::MendLegacyLink(const RssItem& fresh) {
  if (fresh.m_strLegacyLink.empty()) return false;
  RssItem legacy;
  legacy.m_strLink = fresh.m_strLegacyLink;
  legacy.m_nLinkHash = LinkHash(legacy.m_strLink);
  const auto found = std::find_if(m_items.begin(), m_items.end(),
                                  [&](const RssItem& s) { return SameLink(s, legacy); });
  if (found == m_items.end()) return false;
  found->m_strLink = fresh.m_strLink;
  found->m_nLinkHash = fresh.m_nLinkHash;
  return true;
}

void CRssDoc::TrimToLimit(int limit) { DropOldestBeyond(m_items, limit); }

void CRssDoc::Merge(const CRssDoc& fresh, RssItemArray& newItems) {
  m_strUrl = fresh.m_strUrl;
  m_info = fresh.m_info;

  const size_t firstNew = newItems.size();
  for (const RssItem& item : fresh.m_items) {
    const bool stored = std::any_of(m_items.begin(), m_items.end(),
                                    [&](const RssItem& s) { return SameLink(s, item); });
    if (!stored && !MendLegacyLink(item)) newItems.push_back(item);
  }
  const auto added = static_cast<long long>(newItems.size() - firstNew);
  if (added == 0) return;

  // Make room for the new items by dropping the oldest, then append them in feed order.
  DropOldestBeyond(m_items, static_cast<long long>(m_nMaxItems) - added);
  m_items.insert(m_items.end(), newItems.begin() + static_cast<std::ptrdiff_t>(firstNew),
                 newItems.end());
}
