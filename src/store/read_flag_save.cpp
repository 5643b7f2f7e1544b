/*
 * Changes read flags in a channel's data file by reading it, applying a change and writing it back
 * under one lock. The marking functions and the window's save each pass ChangeStoredReadFlags a
 * function that edits the document and returns a count. That count decides whether anything is
 * written, and the flags compared before and after decide what the observer hears. The caller's
 * document or result is replaced only after everything succeeded.
 */
#include "store/read_flag_save.h"

#include <algorithm>
#include <climits>
#include <unordered_set>
#include <utility>

#include "platform/paths.h"
#include "store/data_file_lock.h"
#include "store/data_file_name.h"
#include "store/item_identity.h"
#include "store/read_flag_observer.h"
#include "store/store_texts.h"

namespace {

// Reads the file at `path` (held under its lock by the caller); false when it is there but
// does not read whole or belongs to another channel.
bool ReadWhole(const std::string& path, const std::string& url, CRssDoc& onDisk) {
  return onDisk.ReadDataFile(path).empty() && onDisk.m_strUrl == url;
}

// The items of `doc` whose flag is not the one in `before` (the flags as they were, in order).
std::vector<ReadFlagChange> ChangedFlags(const CRssDoc& doc, const std::vector<int>& before) {
  std::vector<ReadFlagChange> changes;
  // Items are paired by position, so a `change` function may set flags but must not add, remove or
  // reorder items.
  const size_t count = std::min(before.size(), doc.m_items.size());
  for (size_t i = 0; i < count; ++i) {
    const RssItem& item = doc.m_items[i];
    if ((item.m_bRead != 0) != (before[i] != 0))
      changes.push_back({ItemKey(item), item.m_bRead != 0});
  }
  return changes;
}

// Returns 1 or 0 so that callers can add up the changes; setting a flag to the value it has counts
// as none.
int SetFlag(RssItem& item, int read) {
  if (item.m_bRead == read) return 0;
  item.m_bRead = read;
  return 1;
}

}  // namespace

std::string ChangeStoredReadFlags(const std::string& url, int maxItems,
                                  const std::function<int(CRssDoc&)>& change, CRssDoc* result) {
  if (url.empty()) return store_texts::EmptyFileName();
  const std::string path = DataFilePath(url);
  DataFileLock lock(path);
  CRssDoc onDisk;
  onDisk.SetMaxItems(maxItems);
  if (!FileExists(path)) {
    // Without a file `change` is never called, and the result is an empty document, without even
    // the address.
    if (result) *result = std::move(onDisk);
    return std::string();
  }
  if (!ReadWhole(path, url, onDisk)) return store_texts::ReadFileFailed();
  // The flags are copied first because `change` edits `onDisk` in place.
  std::vector<int> before;
  before.reserve(onDisk.m_items.size());
  for (const RssItem& item : onDisk.m_items)
    before.push_back(item.m_bRead);
  std::string error;
  if (change(onDisk) > 0) {
    const std::vector<ReadFlagChange> changes = ChangedFlags(onDisk, before);
    // The observer comes before the write, and its error skips the write. The list can be empty
    // despite a count above 0: a flag going from 2 to 1 is a change to SetFlag but still means
    // read.
    if (!changes.empty()) error = NotifyReadFlagObserver(url, changes);
    if (error.empty()) error = onDisk.WriteDataFile(path);
  }
  if (error.empty() && result) *result = std::move(onDisk);
  return error;
}

int ApplyWindowReadFlags(const CRssDoc& doc, CRssDoc& onDisk) {
  int changed = 0;
  for (size_t i = 0; i < doc.m_items.size(); ++i) {
    const RssItem& mine = doc.m_items[i];
    if (!mine.m_bReadChanged) continue;
    // The file usually holds the item where the window has it; else it is looked for.
    if (i < onDisk.m_items.size() && SameItem(onDisk.m_items[i], mine)) {
      changed += SetFlag(onDisk.m_items[i], mine.m_bRead);
      continue;
    }
    for (RssItem& stored : onDisk.m_items) {
      if (!SameItem(stored, mine)) continue;
      changed += SetFlag(stored, mine.m_bRead);
      // Only the first twin takes the flag.
      break;
    }
  }
  return changed;
}

std::string SaveReadFlags(CRssDoc& doc) {
  if (doc.m_strUrl.empty()) return store_texts::EmptyFileName();
  const std::string path = DataFilePath(doc.m_strUrl);
  // Taken before the existence check and held through ChangeStoredReadFlags, which locks again, so
  // the file cannot be removed by another lock holder in between. The lock must allow this
  // nesting.
  DataFileLock lock(path);
  if (!FileExists(path)) {
    std::vector<ReadFlagChange> changes;
    for (const RssItem& item : doc.m_items)
      if (item.m_bReadChanged) changes.push_back({ItemKey(item), item.m_bRead != 0});
    std::string error =
        changes.empty() ? std::string() : NotifyReadFlagObserver(doc.m_strUrl, changes);
    if (error.empty()) error = doc.WriteDataFile(path);
    // Pending marks are cleared only after the write, so a failed save can be tried again with the
    // same flags.
    if (error.empty())
      for (RssItem& item : doc.m_items)
        item.m_bReadChanged = false;
    return error;
  }
  CRssDoc onDisk;
  std::string error = ChangeStoredReadFlags(
      doc.m_strUrl, doc.m_nMaxItems,
      [&doc](CRssDoc& stored) { return ApplyWindowReadFlags(doc, stored); }, &onDisk);
  if (!error.empty()) return error;
  // `doc` is about to be replaced whole, so its encoding choice is carried over first.
  onDisk.m_strEncoding = doc.m_strEncoding;
  doc = std::move(onDisk);
  return error;
}

std::string MarkStoredChannel(const std::string& url, int read, int* changed, CRssDoc* result) {
  int count = 0;
  // The channel's own item limit is not known here; INT_MAX keeps a limit from cutting the file
  // during a marking.
  std::string error = ChangeStoredReadFlags(
      url, INT_MAX,
      [&count, read](CRssDoc& stored) {
        for (RssItem& item : stored.m_items)
          count += SetFlag(item, read != 0 ? 1 : 0);
        return count;
      },
      result);
  // On an error the count is of changes made in memory that never reached the file, so 0 is
  // reported.
  if (changed) *changed = error.empty() ? count : 0;
  return error;
}

namespace {

// Every item of the channel's file that `wanted` accepts takes `read`.
template <typename Wanted>
std::string MarkStoredWhere(const std::string& url, int read, int* changed, CRssDoc* result,
                            Wanted wanted) {
  // Adds up only real changes: with three accepted items, one of them already at `read`, the count
  // is 2.
  int count = 0;
  std::string error = ChangeStoredReadFlags(
      url, INT_MAX,
      [&](CRssDoc& stored) {
        for (RssItem& item : stored.m_items)
          if (wanted(item)) count += SetFlag(item, read != 0 ? 1 : 0);
        return count;
      },
      result);
  if (changed) *changed = error.empty() ? count : 0;
  return error;
}

}  // namespace

std::string MarkStoredLinks(const std::string& url, const std::vector<std::string>& links, int read,
                            int* changed, CRssDoc* result) {
  // Every item with a listed link is marked, also when several share it. An empty string in
  // `links` would match all items without a link.
  const std::unordered_set<std::string> wanted(links.begin(), links.end());
  return MarkStoredWhere(url, read, changed, result, [&wanted](const RssItem& item) {
    return wanted.count(item.m_strLink) != 0;
  });
}

std::string MarkStoredItems(const std::string& url, const std::vector<std::string>& keys, int read,
                            int* changed, CRssDoc* result) {
  // A key marks every item that has it, however often it is listed, unlike RemoveItemsByKey, where
  // each listing takes one item.
  const std::unordered_set<std::string> wanted(keys.begin(), keys.end());
  return MarkStoredWhere(url, read, changed, result, [&wanted](const RssItem& item) {
    return wanted.count(ItemKey(item)) != 0;
  });
}
