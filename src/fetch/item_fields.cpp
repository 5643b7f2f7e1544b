/*
 * Fills the parts of an RssItem that do not depend on the feed's format. Media elements are walked
 * recursively, and each media:content passes through AddEnclosure, which merges repeats by
 * address. TitleFromDescription and NoteLegacyKeys work on what the item already holds, so they
 * belong after its title, link and description are set.
 */
#include "item_fields.h"

#include <algorithm>
#include <cstdlib>

#include <tinyxml.h>

#include "fetch/feed_text_reader.h"
#include "fetch/html_text.h"
#include "fetch/url_resolve.h"
#include "platform/code_page.h"
#include "platform/text.h"
#include "store/item_identity.h"

namespace {

constexpr size_t kTitleChars = 60;

// Compares the name as written, prefix included; no namespace is looked up.
bool IsMedia(const TiXmlElement* e, const char* local) {
  return e->ValueStr() == std::string("media:") + local;
}

// An empty address is returned unresolved, so that AddEnclosure and the thumbnail test still see
// it as empty.
std::string Url(const TiXmlElement* e, const FeedTextReader& text, const std::string& base) {
  const std::string url = Trim(text.Attribute(e, "url"));
  return url.empty() ? url : ResolveUrl(base, url);
}

}  // namespace

void AddEnclosure(RssItem& item, RssEnclosure enclosure) {
  if (enclosure.strUrl.empty()) return;
  // A repeat fills gaps but overwrites nothing: an entry with a type and length 0 keeps its type
  // and takes the newcomer's length.
  for (RssEnclosure& known : item.m_enclosures) {
    if (known.strUrl != enclosure.strUrl) continue;
    if (known.strType.empty()) known.strType = enclosure.strType;
    if (known.nLength == 0) known.nLength = enclosure.nLength;
    return;
  }
  item.m_enclosures.push_back(std::move(enclosure));
}

bool ReadMediaElement(const TiXmlElement* e, const FeedTextReader& text, const std::string& base,
                      RssItem& item) {
  if (IsMedia(e, "group")) {
    for (const TiXmlElement* child = e->FirstChildElement(); child;
         child = child->NextSiblingElement())
      ReadMediaElement(child, text, base, item);
    return true;
  }
  if (IsMedia(e, "thumbnail")) {
    // The first thumbnail with an address wins; one without leaves the field open for the next.
    if (item.m_strThumbnail.empty()) item.m_strThumbnail = Url(e, text, base);
    return true;
  }
  if (!IsMedia(e, "content")) return false;
  RssEnclosure enclosure;
  enclosure.strUrl = Url(e, text, base);
  enclosure.strType = Trim(text.Attribute(e, "type"));
  enclosure.nLength = ParseLength(text.Attribute(e, "fileSize"));
  // Without an address this adds nothing, yet the children are still read, so a thumbnail inside
  // is not lost.
  AddEnclosure(item, std::move(enclosure));
  for (const TiXmlElement* child = e->FirstChildElement(); child;
       child = child->NextSiblingElement())
    ReadMediaElement(child, text, base, item);  // a thumbnail of the content
  return true;
}

void AddCategory(std::string& categories, const std::string& category) {
  const std::string name = Trim(category);
  if (name.empty()) return;
  static const std::string separator = Utf8ToCodePage("、");
  size_t from = 0;
  // Compares whole names between separators, so "News" is no repeat of "Newsletter". After the
  // last name `from` lies past the end, which stops the loop; an empty list takes one harmless
  // turn.
  while (from <= categories.size()) {
    size_t end = categories.find(separator, from);
    if (end == std::string::npos) end = categories.size();
    if (categories.compare(from, end - from, name) == 0) return;
    from = end + separator.size();
  }
  if (!categories.empty()) categories += separator;
  categories += name;
}

int64_t ParseLength(const std::string& text) {
  const std::string digits = Trim(text);
  // A sign, a point or a unit makes the whole text count as 0. Digits beyond the range of 64 bits
  // give the largest value, as strtoll does.
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  return std::strtoll(digits.c_str(), nullptr, 10);
}

void TitleFromDescription(RssItem& item) {
  if (!item.m_strTitle.empty() || item.m_strDescription.empty()) return;
  item.m_strTitle = FirstChars(HtmlToText(item.m_strDescription), kTitleChars);
}

void NoteLegacyKeys(RssItem& item, const std::string& oldLink, const std::string& droppedLink,
                    const std::string& oldTitle, const std::string& oldDescription) {
  // The key the item has at this moment is what the old ones are compared with, so its link and
  // texts must be final.
  const std::string now = KeyWithoutGuid(item);
  const auto note = [&](std::string key) {
    if (key != now && std::find(item.m_legacyKeys.begin(), item.m_legacyKeys.end(), key) ==
                          item.m_legacyKeys.end())
      item.m_legacyKeys.push_back(std::move(key));
  };
  // An item is keyed by its link when it has one; title and text count just when there was none.
  if (oldLink.empty()) {
    note(TextKey(oldTitle, oldDescription));
    return;
  }
  note(LinkKey(oldLink));
  if (!droppedLink.empty()) note(LinkKey(droppedLink));
}
