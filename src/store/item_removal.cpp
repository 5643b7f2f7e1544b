/*
 * Removes items from a channel's data file and brings the caller's document in line with the
 * result. The removals of single items, of old items and of all items differ only in the change
 * they hand to ApplyToDataFile, which locks, reads, changes and writes, and replaces the document
 * last. The clearing functions add the removal of the HTTP validators and hold the same lock
 * around both steps.
 */
#include "store/item_removal.h"

#include <unordered_map>
#include <utility>

#include "platform/paths.h"
#include "store/data_file_lock.h"
#include "store/data_file_name.h"
#include "store/http_validators.h"
#include "store/item_identity.h"
#include "store/read_flag_save.h"
#include "store/store_texts.h"

namespace {

// Counts the keys, so a key listed twice removes two items, the first ones in document order. With
// keys a, a and items a, b, a, a the count goes 2, 1, 0, and b and the last a are kept.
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
// channel has no file; a file that does not read whole is left as it is.
template <typename Change>
std::string ApplyToDataFile(CRssDoc& doc, int limit, Change change) {
  if (doc.m_strUrl.empty()) return store_texts::EmptyFileName();
  const std::string path = DataFilePath(doc.m_strUrl);
  DataFileLock lock(path);

  CRssDoc onDisk;
  onDisk.SetMaxItems(limit);
  if (!FileExists(path)) {
    // The change works on a copy, so a failed write leaves `doc` untouched.
    CRssDoc changed = doc;
    changed.SetMaxItems(limit);
    change(changed);
    std::string error = changed.WriteDataFile(path);
    if (error.empty()) doc = std::move(changed);
    return error;
  }
  if (!onDisk.ReadDataFile(path).empty() || onDisk.m_strUrl != doc.m_strUrl)
    return store_texts::ReadFileFailed();
  // The window's unsaved flags must be carried over before `doc` is replaced, or they would be
  // lost.
  ApplyWindowReadFlags(doc, onDisk);
  change(onDisk);
  std::string error = onDisk.WriteDataFile(path);
  if (!error.empty()) return error;
  // The encoding choice stays the one `doc` had, whatever the reading left in `onDisk`.
  onDisk.m_strEncoding = doc.m_strEncoding;
  doc = std::move(onDisk);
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
  // Held across both steps, so no save under this lock comes between the removal and the
  // validators. RemoveItemsByKey takes it again, so a thread must be able to re-enter it.
  DataFileLock lock(DataFilePath(doc.m_strUrl));
  std::string error = RemoveItemsByKey(doc, keys);
  // The validators belong to the items just removed: with them, the next update would hear
  // "not modified" and bring nothing back.
  if (error.empty()) RemoveHttpValidators(doc.m_strUrl);
  return error;
}

std::string ClearStoredChannel(const std::string& url, CRssDoc& result) {
  if (url.empty()) return store_texts::EmptyFileName();
  const std::string path = DataFilePath(url);
  DataFileLock lock(path);
  // From here on `result` holds at least the address, also when the reading or the clearing fails.
  result = CRssDoc();
  result.m_strUrl = url;
  if (!FileExists(path)) {
    RemoveHttpValidators(url);
    return std::string();
  }
  CRssDoc stored;
  if (!stored.ReadDataFile(path).empty() || stored.m_strUrl != url)
    return store_texts::ReadFileFailed();
  std::string error = ClearDataFile(stored);
  if (error.empty()) result = std::move(stored);
  return error;
}
