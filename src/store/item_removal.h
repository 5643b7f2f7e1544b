#pragma once

// Removing items from a shown channel. An update worker may have merged new items into the
// channel's data file since the window loaded its document, so a removal is never written from
// the window's copy: under the data-file lock it is applied to what the file holds now (with the
// flags the window changed itself carried over, as SaveReadFlags does), the result is written and
// becomes the document. What a worker added meanwhile stays, and nothing removed comes back at
// the window's next save.
//
// Each returns an error text, empty on success; on failure `doc` is as it was. Without a data
// file of the channel, the removal is applied to `doc` and `doc` is written; a file that does not
// read whole (or is another channel's) is never written over ("读取文件失败！").

#include <string>
#include <vector>

#include "store/rss_doc.h"

// Each listed key (ItemKey) removes one item of that key, the one kept longest; keys that are
// not there are passed over.
std::string RemoveItemsByKey(CRssDoc& doc, const std::vector<std::string>& keys);

// The document's limit becomes `limit`, and the file keeps only its `limit` newest items by
// publication time (as CRssDoc::TrimToLimit keeps them).
std::string TrimDataFile(CRssDoc& doc, int limit);

// Removes every item of `doc` from the file, and the channel's HTTP validators, so the next
// update brings the feed's items back; items merged since `doc` was read stay.
std::string ClearDataFile(CRssDoc& doc);

// Clears what the channel's data file holds now (a channel not shown); without a file only the
// validators go. `result` gets what the file then holds (the address at least).
std::string ClearStoredChannel(const std::string& url, CRssDoc& result);
