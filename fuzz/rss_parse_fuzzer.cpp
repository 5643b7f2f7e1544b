// Feed parsing: any bytes a server sends, through CRssDoc::Parse as an update hands them over,
// then every parsed date through the display form the item list shows. An RSS 2.0 feed read
// one item at a time must give what one tree of the whole text gives: when the bytes are shaped
// as such a feed (every comment and section closed), the same text with a node after it that
// the item search does not take ('<' and a blank) is read as one tree.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fetch/channel_items.h"
#include "fuzz_input.h"
#include "store/item_time.h"
#include "store/rss_doc.h"

namespace {

// The parse time stands in for a missing date and the first fetch: a second may pass between
// the two readings.
bool SameItem(const RssItem& a, const RssItem& b) {
  for (int slot = 0; slot < RssItem::kTextCount; ++slot) {
    if (slot == RssItem::kPubDateSlot && a.m_bUndated) continue;
    if (a.Text(slot) != b.Text(slot)) return false;
  }
  return a.m_bUndated == b.m_bUndated && a.m_nLinkHash == b.m_nLinkHash &&
         a.m_strGuid == b.m_strGuid && a.m_enclosures == b.m_enclosures &&
         a.m_strThumbnail == b.m_strThumbnail && a.m_strBase == b.m_strBase &&
         a.m_legacyKeys == b.m_legacyKeys;
}

bool SameDoc(const CRssDoc& a, const CRssDoc& b) {
  for (int slot = 0; slot < RssChannelInfo::kSlotCount; ++slot) {
    if (a.m_info.Slot(slot) != b.m_info.Slot(slot)) return false;
  }
  if (a.GetItemCount() != b.GetItemCount()) return false;
  for (int i = 0; i < a.GetItemCount(); ++i) {
    if (!SameItem(a.GetItem(i), b.GetItem(i))) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CRssDoc doc;
  CRssDoc whole;
  // A small item limit now and then, so the stop at the limit is walked too.
  if (size > 0 && data[0] == 'L') {
    doc.SetMaxItems(size % 4);
    whole.SetMaxItems(size % 4);
  }
  const std::string text = InputText(data, size);
  const std::string error = doc.Parse(text);
  ChannelItems found;
  if (FindChannelItems(text, found) &&
      (whole.Parse(text + "\n< whole >") != error || !SameDoc(doc, whole))) {
    std::abort();
  }
  if (!error.empty()) return 0;
  for (const RssItem& item : doc.m_items)
    FormatItemTime(item.m_strPubDate);
  return 0;
}
