// Feed parsing: any bytes a server sends, through CRssDoc::Parse as an update hands them over,
// then every parsed date through the display form the item list shows.

#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "store/item_time.h"
#include "store/rss_doc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CRssDoc doc;
  // A small item limit now and then, so the stop at the limit is walked too.
  if (size > 0 && data[0] == 'L') doc.SetMaxItems(size % 4);
  if (!doc.Parse(InputText(data, size)).empty()) return 0;
  for (const RssItem& item : doc.m_items)
    FormatItemTime(item.m_strPubDate);
  return 0;
}
