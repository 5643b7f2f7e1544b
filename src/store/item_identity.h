#pragma once

// Which stored item another item is. Every place that looks for "the same item" of a channel
// outside the merge (the window's flag saves, the marking commands) asks this one function.

#include "store/rss_item.h"

// True when `other` is `stored`: equal links, or `other`'s legacy link (a link as earlier
// versions read it) is `stored`'s link.
bool IsSameItem(const RssItem& stored, const RssItem& other);
