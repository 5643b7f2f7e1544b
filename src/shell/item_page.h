#pragma once

// The page an item's summary is shown in: a fixed template (code-page text, declared as
// gb2312) with the item's values put in place of the words TITLE, DESCRIPTION, LINK, TIME,
// AUTHOR and COMMENTS. Values go in as they are: a description is an HTML fragment.

#include <string>

#include "store/rss_item.h"

// The file the page is written to, in the private temporary folder.
inline constexpr const char* kItemPageFileName = "Morv_Gleanpost_Des.html";

// The template, 809 bytes.
const std::string& ItemPageTemplate();
// What stands for COMMENTS when the item has a comments address (which replaces COMMENTS in it).
const std::string& CommentsBlock();

// The page of `item`, whose publication time shows as `time` (its display form). Each word is
// replaced everywhere in the text built so far, in the order above; an item without comments
// gets no comments link.
std::string RenderItemPage(const RssItem& item, const std::string& time);
