#pragma once

// What makes two items of one channel the same item: the feed's guid (RSS), id (Atom) or
// rdf:about (RSS 1.0) when it gave one; else the link; else the title and the text together.
// Matching by link alone lost items: items without a link, or sharing one, were all one item.

#include <string>

#include "store/rss_item.h"

// The item's identity as one text; equal keys are the same item. A key never equals a key of
// another kind (each begins with its own letter).
std::string ItemKey(const RssItem& item);
bool SameItem(const RssItem& a, const RssItem& b);

// The key an item would have without its guid (how a guid-less reading identified it).
std::string KeyWithoutGuid(const RssItem& item);
// The keys of each kind, for items read by earlier rules.
std::string LinkKey(const std::string& link);
std::string TextKey(const std::string& title, const std::string& description);
