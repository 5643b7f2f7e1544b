#pragma once

// Atom 1.0 feeds into the channel document RSS 2.0 feeds fill.
//
//   feed     title, the alternate link (else the first link), subtitle as the description,
//            rights as the copyright, generator, xml:lang as the language
//   entry    id as the identity; title (type "html" unescaped to text); the alternate link
//            (else the first that is no enclosure); content, or summary when there is no
//            content or it lies elsewhere (src); the first author's name, else the feed's; every
//            category's term; published, else updated, else the time of parsing; the
//            "replies" link as the comments; "enclosure" links and Media RSS as enclosures
// Links and xml:base are resolved against the enclosing xml:base, then the feed's address.
// Content of type "html" is kept as HTML, "xhtml" is its div's markup, and text (the default)
// is escaped, so every description is HTML. Every entry is read; the limit is the caller's.

#include <ctime>
#include <string>

class CRssDoc;
class FeedTextReader;
class TiXmlElement;

// True when `root` is an Atom feed: a "feed" element in the Atom namespace (1.0 or 0.3).
bool IsAtomFeed(const TiXmlElement& root);

// Reads the feed into `doc`, whose address is the base of relative links; its entries count as
// fetched at `fetched`.
void ReadAtomFeed(const TiXmlElement& feed, const FeedTextReader& text,
                  const std::string& undatedTime, std::time_t fetched, CRssDoc& doc);
