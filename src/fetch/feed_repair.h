#pragma once

// Repairs of a feed's UTF-8 text before TinyXML reads it, made in place (every repair is as
// long as what it replaces or shorter, so a feed that needs none is never copied). Outside
// CDATA sections and comments:
// - an HTML 4 named entity (&nbsp; &eacute; ...) becomes its character, which TinyXML does not
//   know and would read as the bare name;
// - a bare '&' and the '&' of an unknown &name; become kBareAmpersand, which every text read
//   from the document turns back into '&' (TinyXML would drop it);
// - a character reference to no character (&#0;, a surrogate, past U+10FFFF) becomes U+FFFD,
//   and &#X...; is written &#x...; as TinyXML wants it;
// - a DOCTYPE's internal subset becomes blanks: nothing in it is ever expanded, and TinyXML
//   would stop reading at it.

#include <string>

// Never part of valid UTF-8, and read by TinyXML as one character of its own.
inline constexpr char kBareAmpersand = '\xFF';

struct FeedRepairs {
  bool bareAmpersands = false;      // the text holds kBareAmpersand
  bool markupDescriptions = false;  // some <description> holds an element
};

FeedRepairs RepairFeedText(std::string& utf8);
