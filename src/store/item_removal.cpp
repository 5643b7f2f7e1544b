#include "store/item_removal.h"

#include <unordered_map>
#include <utility>

#include "platform/paths.h"
#include "store/data_file_lock.h"
#include "store/data_file_name.h"
#include "store/item_identity.h"
#include "store/store_texts.h"

namespace {

void CopyReadFlags(const CRssDoc& from, CRssDoc& to) {
  std::unordered_map<std::string, int> readFlags;
  readFlags.reserve(from.m_items.size());
  for (const RssItem& item : from.m_items)
    readFlags[ItemKey(item)] = item.m_bRead;
  for (RssItem& item : to.m_items) {
    const auto found = readFlags.find(ItemKey(item));
    if (found != readFlags.end()) item.m_bRead = found->second;
  }
}

void RemoveKeys(CRssDoc& doc, const std::vector<std::string>& keys) {
  std::unordered_map<std::string, int> pending;
  for (const std::string& key : keys)
    ++pending[key];
  RssItemArray kept;
  kept.reserve(doc.m_items.size());
  for (RssItem& item : doc.m_items) {
    const auto found = pending.find(ItemKey(item));
    if (found != pending.end() && found->second > 0) {
      --found->second;
      continue;
    }
    kept.push_back(std::move(item));
  }
  doc.m_items = std::move(kept);
}

// Applies `change` to the file's current content under the lock, or to `doc` itself when the
// channel has no readable file of its own.
template <typename Change>
std::string ApplyToDataFile(CRssDoc& doc, int limit, Change change) {
  if (doc.m_strUrl.empty()) return store_texts::EmptyFileName();
  const std::string path = DataFilePath(doc.m_strUrl);
  DataFileLock lock(path);

  CRssDoc onDisk;
  onDisk.SetMaxItems(limit);
  if (!FileExists(path) || !onDisk.ReadDataFile(path).empty() || onDisk.m_strUrl != doc.m_strUrl) {
    CRssDoc changed = doc;
    changed.SetMaxItems(limit);
    change(changed);
    std::string error = changed.WriteDataFile(path);
    if (error.empty()) doc = std::move(changed);
    return error;
  }
  CopyReadFlags(doc, onDisk);
  change(onDisk);
  std::string error = onDisk.WriteDataFile(path);
  if (error.empty()) doc = std::move(onDisk);
  return error;
}

}  // namespace

std::string RemoveItemsByKey(CRssDoc& doc, const std::vector<std::string>& keys) {
  return ApplyToDataFile(doc, doc.m_nMaxItems, [&keys](CRssDoc& d) { RemoveKeys(d, keys); });
}

std::string TrimDataFile(CRssDoc& doc, int limit) {
  return ApplyToDataFile(doc, limit, [limit](CRssDoc& d) { d.TrimToLimit(limit); });
}

std::string ClearDataFile(CRssDoc& doc) {
  std::vector<std::string> keys;
  keys.reserve(doc.m_items.size());
  for (const RssItem& item : doc.m_items)
    keys.push_back(ItemKey(item));
  return RemoveItemsByKey(doc, keys);
}
