#include "data_file_format.h"

#include <cstdlib>
#include <utility>

namespace {

bool ParseEnclosure(const std::string& value, RssEnclosure& enclosure) {
  const size_t tab = value.find('\t');
  const size_t second = tab == std::string::npos ? tab : value.find('\t', tab + 1);
  if (second == std::string::npos) return false;
  enclosure.nLength = std::strtoll(value.substr(0, tab).c_str(), nullptr, 10);
  enclosure.strType = value.substr(tab + 1, second - tab - 1);
  enclosure.strUrl = value.substr(second + 1);
  return true;
}

}  // namespace

bool ReadHeaderFields(ArchiveReader& in, std::string* url, RssChannelInfo* info) {
  std::string room;
  std::string_view text;
  if (!in.ReadTextView(text, room) || text != kDataFileMagic) return false;
  if (!in.ReadTextView(text, room)) return false;
  if (url) url->assign(text);
  for (int slot = 0; slot < RssChannelInfo::kSlotCount; ++slot) {
    if (!in.ReadTextView(text, room)) return false;
    if (info) info->Slot(slot).assign(text);
  }
  return true;
}

// The two readers of an item's fields go together: eight texts in RssItem's slot order, then
// the read flag and the link hash.
bool ReadItemFields(ArchiveReader& in, RssItem& item) {
  for (int slot = 0; slot < RssItem::kTextCount; ++slot) {
    if (!in.ReadTextField(item.Text(slot))) return false;
  }
  uint32_t read = 0;
  uint32_t hash = 0;
  if (!in.ReadInt32(read) || !in.ReadInt32(hash)) return false;
  item.m_bRead = static_cast<int>(read);
  item.m_nLinkHash = static_cast<int>(hash);
  return true;
}

bool ReadItemFields(ArchiveReader& in, ItemFieldsView& view) {
  for (int slot = 0; slot < RssItem::kTextCount; ++slot) {
    if (!in.ReadTextView(view.texts[slot], view.converted[slot])) return false;
  }
  return in.ReadInt32(view.read) && in.ReadInt32(view.hash);
}

ExtensionBlock OpenExtensionBlock(ArchiveReader& in) {
  if (in.AtEnd()) return ExtensionBlock::kAbsent;  // written before items had extensions
  std::string room;
  std::string_view magic;
  if (!in.ReadTextView(magic, room)) return ExtensionBlock::kCut;
  // A later layout's block: the items stand as read.
  return magic == kExtensionsMagic ? ExtensionBlock::kPresent : ExtensionBlock::kAbsent;
}

bool ReadItemExtensions(ArchiveReader& in, RssItem& item, std::string& name, std::string& value) {
  uint32_t count = 0;
  if (!in.ReadInt32(count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (!in.ReadTextField(name) || !in.ReadTextField(value)) return false;
    RssEnclosure enclosure;
    if (name == kExtensionGuid) {
      item.m_strGuid.swap(value);
    } else if (name == kExtensionFetched) {
      const int64_t fetched = std::strtoll(value.c_str(), nullptr, 10);
      if (fetched != 0) item.m_tFetched = fetched;
    } else if (name == kExtensionEnclosure && ParseEnclosure(value, enclosure)) {
      item.m_enclosures.push_back(std::move(enclosure));
    } else if (name == kExtensionThumbnail) {
      item.m_strThumbnail.swap(value);
    } else if (name == kExtensionBase) {
      item.m_strBase.swap(value);
    }
  }
  return true;
}

bool SkipItemExtensions(ArchiveReader& in, std::string& room) {
  uint32_t count = 0;
  if (!in.ReadInt32(count)) return false;
  std::string_view text;
  for (uint32_t i = 0; i < count; ++i) {
    if (!in.ReadTextView(text, room) || !in.ReadTextView(text, room)) return false;
  }
  return true;
}
