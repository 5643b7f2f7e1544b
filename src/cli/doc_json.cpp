/*
 * Turns a feed document into JSON and JSON into text. DocToJson walks the channel's slots and then
 * the items, naming each text by its slot number. The ordered JSON type keeps keys in the order
 * they are inserted, so that order is the output's order.
 */
#include "doc_json.h"

#include "platform/code_page.h"

namespace {

// The position is the slot number, so the order must match RssChannelInfo's slots. A missing name
// would leave a null pointer, which DocToJson would use as a key.
const char* const kInfoNames[RssChannelInfo::kSlotCount] = {
    "title",       "link",      "description", "copyright",        "reserved",
    "generator",   "webMaster", "language",    "lastBuildDate",    "ttl",
    "imageTitle",  "imageLink", "imageUrl",    "imageDescription", "imageWidth",
    "imageHeight",
};

// Indexed by the item's text slot in the same way.
const char* const kItemNames[RssItem::kTextCount] = {
    "author", "category", "description", "link", "comments", "pubDate", "subject", "title",
};

}  // namespace

nlohmann::ordered_json DocToJson(const CRssDoc& doc) {
  nlohmann::ordered_json info = nlohmann::ordered_json::object();
  for (int slot = 0; slot < RssChannelInfo::kSlotCount; ++slot) {
    info[kInfoNames[slot]] = AnsiToUtf8(doc.m_info.Slot(slot));
  }
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (const RssItem& item : doc.m_items) {
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    for (int slot = 0; slot < RssItem::kTextCount; ++slot) {
      entry[kItemNames[slot]] = AnsiToUtf8(item.Text(slot));
    }
    entry["read"] = item.m_bRead;
    entry["linkHash"] = item.m_nLinkHash;
    entry["guid"] = AnsiToUtf8(item.m_strGuid);
    entry["fetched"] = item.m_tFetched;
    nlohmann::ordered_json enclosures = nlohmann::ordered_json::array();
    for (const RssEnclosure& enclosure : item.m_enclosures) {
      enclosures.push_back({{"url", AnsiToUtf8(enclosure.strUrl)},
                            {"type", AnsiToUtf8(enclosure.strType)},
                            {"length", enclosure.nLength}});
    }
    entry["enclosures"] = std::move(enclosures);
    entry["thumbnail"] = AnsiToUtf8(item.m_strThumbnail);
    entry["base"] = AnsiToUtf8(item.m_strBase);
    items.push_back(std::move(entry));
  }
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["url"] = AnsiToUtf8(doc.m_strUrl);
  out["maxItems"] = doc.m_nMaxItems;
  out["info"] = std::move(info);
  out["items"] = std::move(items);
  return out;
}

// Indents by two spaces and leaves non-ASCII characters unescaped. Invalid UTF-8 is replaced with
// U+FFFD; the default handler would throw instead.
std::string JsonText(const nlohmann::ordered_json& value) {
  return value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
