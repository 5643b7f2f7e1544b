#include "store/item_identity.h"

bool IsSameItem(const RssItem& stored, const RssItem& other) {
  if (stored.m_strLink == other.m_strLink) return true;
  return !other.m_strLegacyLink.empty() && other.m_strLegacyLink == stored.m_strLink;
}
