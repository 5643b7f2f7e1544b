#pragma once

// Feed discovery: the address a user pastes is often a site's home page, not its feed. Such a
// page names its feeds in <link rel="alternate" type="application/rss+xml" href="…"> (or
// atom+xml, rdf+xml); this finds them. Parsing only, no I/O.

#include <string>
#include <vector>

struct DiscoveredFeed {
  std::string address;  // absolute http(s), code page
  std::string title;    // the link's title, code page; may be empty
};

// Whether an answer is a web page rather than a feed: an HTML Content-Type, else a text that
// begins (after blanks, a byte-order mark and comments) with "<!DOCTYPE html" or "<html".
bool LooksLikeHtmlPage(const std::string& text, const std::string& contentType);

// The feeds the page names, in page order, each address once. Relative hrefs resolve against
// the page's <base href> when it has one, else against `pageUrl`; feed:// hrefs and addresses
// as users write them are made http(s) (feed_address.h); links of other schemes are left out.
// Links inside comments and scripts are not links.
std::vector<DiscoveredFeed> FindFeedLinks(const std::string& html, const std::string& pageUrl);
