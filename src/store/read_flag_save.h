#pragma once

// Read flags reach a channel's data file here. An update worker may have merged new items into
// the file since a reader loaded it, and another program (the command-line tool, a search row
// of the window) may have changed flags meanwhile, so nobody writes a copy blindly: under the
// data-file lock the file is read, the change is applied to what it holds now, and that is
// written. A worker's new items are never dropped, and a flag changed elsewhere is never turned
// back. ChangeStoredReadFlags is the one place a file's flags change; everything else here is
// built on it.

#include <functional>
#include <string>
#include <vector>

#include "store/rss_doc.h"

// Changes the flags of what the channel's data file holds now: `change` gets the file's
// document and returns how many items it changed; a file with none changed is not written.
// The read-flag observer (read_flag_observer.h) hears of the changed flags before the write,
// and its error stops it.
// `result` (may be null) gets what the file then holds. Error text, empty on success; a file
// that is there but does not read whole gives "读取文件失败！" and is left byte for byte, and
// a channel with no file yet has nothing to change (success, `result` empty).
std::string ChangeStoredReadFlags(const std::string& url, int maxItems,
                                  const std::function<int(CRssDoc&)>& change,
                                  CRssDoc* result = nullptr);

// The window's save of a shown document: writes only the flags the window changed itself
// (items with m_bReadChanged) onto the file's current content. On success `doc` holds what the
// file now holds (its item limit unchanged, no change pending); on failure it is as it was.
// Without a data file of the channel (never written, or removed meanwhile), `doc` is written as
// it stands. A file that does not read whole is never written over.
std::string SaveReadFlags(CRssDoc& doc);

// Every item of the channel's file takes `read`. `changed` (may be null) gets how many items
// changed.
std::string MarkStoredChannel(const std::string& url, int read, int* changed = nullptr,
                              CRssDoc* result = nullptr);
inline std::string MarkStoredChannelRead(const std::string& url, int* changed = nullptr,
                                         CRssDoc* result = nullptr) {
  return MarkStoredChannel(url, 1, changed, result);
}

// The items of the channel's file whose links are listed take `read`; links not there are passed
// over. `changed` (may be null) gets how many items changed.
std::string MarkStoredLinks(const std::string& url, const std::vector<std::string>& links, int read,
                            int* changed = nullptr, CRssDoc* result = nullptr);

// The same for the items whose keys (ItemKey, item_identity.h) are listed: a search row names
// its item so, which a link cannot do for items without one or sharing one.
std::string MarkStoredItems(const std::string& url, const std::vector<std::string>& keys, int read,
                            int* changed = nullptr, CRssDoc* result = nullptr);

// Applies the flags `doc`'s window changed (m_bReadChanged) to `onDisk`: each such item finds
// its stored twin through SameItem (item_identity.h). Returns how many stored flags changed.
int ApplyWindowReadFlags(const CRssDoc& doc, CRssDoc& onDisk);
