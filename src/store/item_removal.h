#pragma once

// Removing items from a shown channel. An update worker may have merged new items into the
// channel's data file since the window loaded its document, so a removal is never written from
// the window's copy: under the data-file lock it is applied to what the file holds now (with the
// window's read flags carried over by item (item_identity.h), as SaveReadFlags does), the result is
// written and becomes the document. What a worker added meanwhile stays, and nothing removed comes
// back at the window's next save.
//
// Each returns an error text, empty on success; on failure `doc` is as it was. Without a
// readable data file of the same channel, the removal is applied to `doc` and `doc` is written.

#include <string>
#include <vector>

#include "store/rss_doc.h"

// Each listed key (ItemKey) removes one item of that key, the one kept longest; keys that are
// not there are passed over.
std::string RemoveItemsByKey(CRssDoc& doc, const std::vector<std::string>& keys);

// The document's limit becomes `limit`, and the file keeps only its `limit` newest items by
// publication time (as CRssDoc::TrimToLimit keeps them).
std::string TrimDataFile(CRssDoc& doc, int limit);

// Removes every item of `doc` from the file; items merged since `doc` was read stay.
std::string ClearDataFile(CRssDoc& doc);
