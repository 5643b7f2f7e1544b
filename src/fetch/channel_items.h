#pragma once

// The <item> elements of an RSS 2.0 channel, found in the feed's text before it is parsed, so
// that the parser can take one item's tree at a time instead of the whole feed's: a feed of
// 12 MB costs about three times its size as one TinyXML tree.
//
// The search only has to be right for the feeds it meets; the parser proves each step against
// TinyXML and parses the whole text as one tree when anything differs (rss_parser.cpp).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct ChannelItems {
  struct Range {
    size_t begin = 0;  // the item's '<'
    size_t end = 0;    // just past its end tag's '>'
  };
  std::vector<Range> items;  // in document order
  // The text with each item replaced by a stand-in `<item MARKER="k"/>`, k counting from 0.
  std::string outline;
  std::vector<size_t> standIns;  // where each stand-in starts in the outline
  // The stand-ins' only attribute: a name found nowhere in the text.
  std::string marker;
};

// Finds the items that stand directly in the <channel> inside the <rss> element. False when the
// text holds none or is not shaped as such a feed (the caller then parses it whole).
bool FindChannelItems(std::string_view text, ChannelItems& out);
