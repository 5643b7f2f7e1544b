#include "rss_doc.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "store/item_identity.h"
#include "store/item_time.h"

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

// Position -> whether it stays when only `limit` items may: the newest by ItemTime stay; among
// equal times the items kept longest (the lowest positions) go first.
std::vector<bool> NewestWithin(const RssItemArray& items, long long limit) {
  std::vector<bool> keep(items.size(), true);
  const long long excess = static_cast<long long>(items.size()) - std::max(limit, 0LL);
  if (excess <= 0) return keep;
  std::vector<std::pair<int64_t, size_t>> order;
  order.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i)
    order.emplace_back(ItemTime(items[i]), i);
  std::nth_element(order.begin(), order.begin() + excess - 1, order.end());
  for (long long i = 0; i < excess; ++i)
    keep[order[static_cast<size_t>(i)].second] = false;
  return keep;
}

// Removes the items that do not stay, keeping the order of the rest.
void RemoveDropped(RssItemArray& items, const std::vector<bool>& keep) {
  size_t to = 0;
  for (size_t from = 0; from < items.size(); ++from) {
    if (!keep[from]) continue;
    if (to != from) items[to] = std::move(items[from]);
    ++to;
  }
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(to), items.end());
}

// A stored item takes what a later reading of the feed says of it; what the user did with it
// (its read flag) and when it came (its fetch time, an undated item's date) stay.
void TakeCorrection(RssItem& stored, const RssItem& fresh) {
  for (int slot = 0; slot < RssItem::kTextCount; ++slot) {
    std::string& text = stored.Text(slot);
    if (&text == &stored.m_strPubDate && fresh.m_bUndated) continue;
    text = fresh.Text(slot);
  }
  stored.m_nLinkHash = fresh.m_nLinkHash;
  stored.m_strGuid = fresh.m_strGuid;
  stored.m_enclosures = fresh.m_enclosures;
  stored.m_strThumbnail = fresh.m_strThumbnail;
  stored.m_strBase = fresh.m_strBase;
  if (stored.m_tFetched == 0) stored.m_tFetched = fresh.m_tFetched;
}

// The stored items by key, for the merge. A file may hold several items of one key (earlier
// versions stored every item of a shared link that one answer brought), so a key may name more
// than one position; the lowest that fits is taken.
class StoredItems {
 public:
  explicit StoredItems(const RssItemArray& items) : items_(items) {
    positions_.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i)
      positions_.emplace(ItemKey(items[i]), static_cast<int>(i));
  }

  // The stored item that `fresh` is, or -1: by its own key; else, for a stored item read
  // without a guid, by the key `fresh` has without its guid or by a key earlier readings gave.
  int Find(const RssItem& fresh, const std::string& key) const {
    const int own = Lowest(key, [&](const RssItem& stored) { return SameItem(stored, fresh); });
    if (own >= 0) return own;
    if (!fresh.m_strGuid.empty()) {
      const int bare = GuidlessAt(KeyWithoutGuid(fresh), fresh);
      if (bare >= 0) return bare;
    }
    for (const std::string& legacy : fresh.m_legacyKeys) {
      const int old = GuidlessAt(legacy, fresh);
      if (old >= 0) return old;
    }
    return -1;
  }

  // The item at `pos` now answers to `key` too.
  void Add(const std::string& key, int pos) { positions_.emplace(key, pos); }

 private:
  template <typename Fits>
  int Lowest(const std::string& key, Fits fits) const {
    int lowest = -1;
    const auto [begin, end] = positions_.equal_range(key);
    for (auto it = begin; it != end; ++it) {
      if ((lowest < 0 || it->second < lowest) && fits(items_[static_cast<size_t>(it->second)]))
        lowest = it->second;
    }
    return lowest;
  }

  // A stored item without a guid under `key`; of several (items of a shared link), the one
  // titled as `fresh` first.
  int GuidlessAt(const std::string& key, const RssItem& fresh) const {
    const auto guidless = [&](const RssItem& stored) {
      return stored.m_strGuid.empty() && KeyWithoutGuid(stored) == key;
    };
    const int titled = Lowest(key, [&](const RssItem& stored) {
      return guidless(stored) && stored.m_strTitle == fresh.m_strTitle;
    });
    return titled >= 0 ? titled : Lowest(key, guidless);
  }

  const RssItemArray& items_;
  std::unordered_multimap<std::string, int> positions_;
};

}  // namespace

void CRssDoc::TrimToLimit(int limit) { RemoveDropped(m_items, NewestWithin(m_items, limit)); }

std::vector<bool> CRssDoc::ItemsWithinLimit() const { return NewestWithin(m_items, m_nMaxItems); }

void CRssDoc::Merge(const CRssDoc& fresh, RssItemArray& newItems) {
  m_strUrl = fresh.m_strUrl;
  m_info = fresh.m_info;

  const size_t firstNew = newItems.size();
  StoredItems stored(m_items);
  std::unordered_set<std::string> taken;  // an item repeated inside one answer counts once
  taken.reserve(fresh.m_items.size());
  for (const RssItem& item : fresh.m_items) {
    std::string key = ItemKey(item);
    if (!taken.insert(key).second) continue;
    const int pos = stored.Find(item, key);
    if (pos < 0) {
      newItems.push_back(item);
      continue;
    }
    TakeCorrection(m_items[static_cast<size_t>(pos)], item);
    stored.Add(key, pos);
  }
  const size_t added = newItems.size() - firstNew;
  if (added == 0) return;

  // The new items follow in feed order; then only the newest up to the limit stay, and a new
  // item that does not stay was never stored, so it is not new either.
  const size_t firstAppended = m_items.size();
  m_items.insert(m_items.end(), newItems.begin() + static_cast<std::ptrdiff_t>(firstNew),
                 newItems.end());
  const std::vector<bool> keep = NewestWithin(m_items, m_nMaxItems);
  RemoveDropped(m_items, keep);
  size_t to = firstNew;
  for (size_t i = 0; i < added; ++i) {
    if (!keep[firstAppended + i]) continue;
    if (to != firstNew + i) newItems[to] = std::move(newItems[firstNew + i]);
    ++to;
  }
  newItems.erase(newItems.begin() + static_cast<std::ptrdiff_t>(to), newItems.end());
}
