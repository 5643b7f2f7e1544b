#pragma once

// The window's save of a shown document. An update worker may have merged new items into the
// channel's data file since the window loaded it, so the window never writes its copy blindly:
// under the data-file lock it reads the file, copies its read flags onto the file's items (the
// same item as item_identity.h says), writes that, and takes the result as its document. A
// worker's new items are never dropped, and a read flag set by the user is never lost.

#include <string>

#include "store/rss_doc.h"

// Error text, empty on success. On success `doc` holds what the file now holds (its item
// limit unchanged); on failure it is as it was. Without a readable data file of the same
// channel, `doc` is written as it stands.
std::string SaveReadFlags(CRssDoc& doc);
