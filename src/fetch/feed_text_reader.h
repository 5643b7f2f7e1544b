#pragma once

// The texts of a parsed feed's elements, as every feed format takes them: UTF-8 from TinyXML
// made code-page text, with the repairs of feed_repair.h undone where they must be.

#include <string>

#include "fetch/feed_repair.h"

class ElementMarkup;
class TiXmlElement;

class FeedTextReader {
 public:
  // `markup`, when given, finds the content of an element that holds elements.
  FeedTextReader(const FeedRepairs& repairs, ElementMarkup* markup)
      : repairs_(repairs), markup_(markup) {}

  // The element's text: its first child node when that is a text node, else empty.
  std::string Text(const TiXmlElement* e) const;
  // An attribute's value, or empty when the element has none.
  std::string Attribute(const TiXmlElement* e, const char* name) const;
  // UTF-8 text from the document as code-page text.
  std::string CodePageText(const std::string& utf8) const;
  // A description that holds elements is its whole content, as markup, its blanks condensed
  // as in any text; else its text as any element's.
  std::string Description(const TiXmlElement* e) const;
  // The element's content as markup, condensed as Description's; false when it cannot be had.
  bool Markup(const TiXmlElement* e, std::string& out) const;
  // The link as readings that dropped a bare '&' gave it; empty when it is the same.
  std::string LegacyLink(const TiXmlElement* e) const;

 private:
  const FeedRepairs repairs_;
  ElementMarkup* markup_;
};
