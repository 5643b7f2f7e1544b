/*
 * Gives access to the texts of an item or a channel header by slot number, through two tables of
 * member pointers shared by the const and non-const accessors.
 */
#include "rss_item.h"

namespace {

using ItemText = std::string RssItem::*;
// The order must follow the slots declared in rss_item.h: entry 5 is the kPubDateSlot text, entry
// 7 the kTitleSlot one. A list shorter than kTextCount would still compile, leaving null member
// pointers at its end.
constexpr ItemText kItemTexts[RssItem::kTextCount] = {
    &RssItem::m_strAuthor,  &RssItem::m_strCategory, &RssItem::m_strDescription,
    &RssItem::m_strLink,    &RssItem::m_strComments, &RssItem::m_strPubDate,
    &RssItem::m_strSubject, &RssItem::m_strTitle,
};

using InfoText = std::string RssChannelInfo::*;
constexpr InfoText kInfoSlots[RssChannelInfo::kSlotCount] = {
    &RssChannelInfo::m_strTitle,         &RssChannelInfo::m_strLink,
    &RssChannelInfo::m_strDescription,   &RssChannelInfo::m_strCopyright,
    &RssChannelInfo::m_strReserved,      &RssChannelInfo::m_strGenerator,
    &RssChannelInfo::m_strWebMaster,     &RssChannelInfo::m_strLanguage,
    &RssChannelInfo::m_strLastBuildDate, &RssChannelInfo::m_strTtl,
    &RssChannelInfo::m_strImageTitle,    &RssChannelInfo::m_strImageLink,
    &RssChannelInfo::m_strImageUrl,      &RssChannelInfo::m_strImageDescription,
    &RssChannelInfo::m_strImageWidth,    &RssChannelInfo::m_strImageHeight,
};

}  // namespace

// `slot` is not checked, so the caller keeps it within 0 .. 7.
std::string& RssItem::Text(int slot) { return this->*kItemTexts[slot]; }

const std::string& RssItem::Text(int slot) const { return this->*kItemTexts[slot]; }

std::string& RssChannelInfo::Slot(int slot) { return this->*kInfoSlots[slot]; }

const std::string& RssChannelInfo::Slot(int slot) const { return this->*kInfoSlots[slot]; }
