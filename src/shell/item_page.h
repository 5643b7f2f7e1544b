#pragma once

// The page an item's summary is shown in: a fixed template (code-page text, declared as
// gb2312) whose words TITLE, DESCRIPTION, LINK, TIME, AUTHOR and COMMENTS are filled in one
// pass, so a word inside what was filled in stays as the feed wrote it. The description goes
// in as the HTML fragment it is; titles, names and the time go in as text and addresses as
// attribute values, escaped (a title "<b>" shows as written and an address keeps its "&").

#include <string>

#include "store/rss_item.h"

// The file the page is written to, in the private temporary folder.
inline constexpr const char* kItemPageFileName = "Morv_Gleanpost_Des.html";

// The template, 809 bytes.
const std::string& ItemPageTemplate();
// What stands for COMMENTS when the item has a comments address (which fills COMMENTS in it).
const std::string& CommentsBlock();

// The page of `item`, whose publication time shows as `time` (its display form). Under the
// text come the item's enclosures, as links that open outside the reader with their type and
// size ("附件：ep3.mp3（音频，12.3 MB）"); above it the item's picture when the text has none.
// Relative addresses in the text start from the item's xml:base, else from `channelAddress`
// (a <base> in the page's head). An item without comments gets no comments link.
std::string RenderItemPage(const RssItem& item, const std::string& time,
                           const std::string& channelAddress);
