#pragma once

// The pieces of the channel data file's layout (described in data_file.cpp) that its writer and
// its readers share: the whole document's (CRssDoc::ReadDataFile) and the search's
// (DataFileScan). Each reader stops at the first field that does not read whole.

#include <cstdint>
#include <string>
#include <string_view>

#include "store/archive.h"
#include "store/rss_item.h"

inline constexpr char kDataFileMagic[] = "Morv Gleanpost RssDoc Ver:1.0";
inline constexpr char kExtensionsMagic[] = "Gleanpost item extensions 1";

// The names of the extension block's fields.
inline constexpr char kExtensionGuid[] = "guid";
inline constexpr char kExtensionFetched[] = "fetched";
inline constexpr char kExtensionEnclosure[] = "enclosure";
inline constexpr char kExtensionThumbnail[] = "thumbnail";
inline constexpr char kExtensionBase[] = "base";

// The magic, the address and the header slots; false when they do not read whole. A field goes
// to `url` or `info` (each may be null: passed over) only once it has been read whole, so a
// short file keeps what came before.
bool ReadHeaderFields(ArchiveReader& in, std::string* url, RssChannelInfo* info);

// One item's ten fields into `item`; false when they do not read whole.
bool ReadItemFields(ArchiveReader& in, RssItem& item);

// One item's ten fields as they lie in the bytes (ArchiveReader::ReadTextView).
struct ItemFieldsView {
  std::string_view texts[RssItem::kTextCount];
  std::string converted[RssItem::kTextCount];  // the texts that needed a copy
  uint32_t read = 0;
  uint32_t hash = 0;
};
bool ReadItemFields(ArchiveReader& in, ItemFieldsView& view);

enum class ExtensionBlock {
  kAbsent,   // the file ends after the items, or a later layout's block follows: no extensions
  kPresent,  // one record per item follows
  kCut,      // the block's magic does not read whole: the file fails to read
};
// Reads what follows the items up to the first record.
ExtensionBlock OpenExtensionBlock(ArchiveReader& in);

// One item's record into `item` (each field it holds taken as it is read); false when it does
// not read whole. `name` and `value` are room for the fields, kept between calls.
bool ReadItemExtensions(ArchiveReader& in, RssItem& item, std::string& name, std::string& value);
// Passes over one item's record; false when it does not read whole.
bool SkipItemExtensions(ArchiveReader& in, std::string& room);
