/*
 * Reduces an item to the first identity it has, walking guid, link, then title with text. The keys
 * and SameItem must walk the same order, since stored items are matched through either.
 */
#include "item_identity.h"

std::string LinkKey(const std::string& link) { return "l" + link; }

std::string TextKey(const std::string& title, const std::string& description) {
  std::string key;
  key.reserve(title.size() + description.size() + 2);
  key += 't';
  key += title;
  key += '\0';  // no text holds it, so title and text never run into each other
  key += description;
  return key;
}

std::string KeyWithoutGuid(const RssItem& item) {
  if (!item.m_strLink.empty()) return LinkKey(item.m_strLink);
  return TextKey(item.m_strTitle, item.m_strDescription);
}

std::string ItemKey(const RssItem& item) {
  if (!item.m_strGuid.empty()) return "g" + item.m_strGuid;
  return KeyWithoutGuid(item);
}

bool SameItem(const RssItem& a, const RssItem& b) {
  // A guid on one side only settles it, even when the links agree, just as ItemKey would give "g7"
  // for one and a key starting with 'l' for the other.
  if (a.m_strGuid.empty() != b.m_strGuid.empty()) return false;
  if (!a.m_strGuid.empty()) return a.m_strGuid == b.m_strGuid;
  if (a.m_strLink.empty() != b.m_strLink.empty()) return false;
  if (!a.m_strLink.empty()) return a.m_strLink == b.m_strLink;
  return a.m_strTitle == b.m_strTitle && a.m_strDescription == b.m_strDescription;
}
