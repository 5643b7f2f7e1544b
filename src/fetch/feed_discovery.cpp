/*
 * Tells web pages from feeds and pulls the feed links out of a page, scanning the raw text instead
 * of building a tree. One position runs through the scan: FindFeedLinks finds a '<', TagName moves
 * past the name, and ReadAttributes moves past the '>', so the calls must come in that order.
 * Links are gathered over the whole page first and resolved afterwards, since a base tag may stand
 * after them. Malformed markup is skipped or read to the end of the text; it raises no error.
 */
#include "fetch/feed_discovery.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <string_view>

#include "fetch/html_entities.h"
#include "fetch/url_resolve.h"
#include "platform/code_page.h"
#include "platform/text.h"
#include "store/feed_address.h"

namespace {

// Compared with a lower-cased type, so entries must be lower case.
const char* const kFeedTypes[] = {"application/rss+xml", "application/atom+xml",
                                  "application/rdf+xml"};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

bool IsNameChar(char c) {
  return !IsSpace(c) && c != '=' && c != '>' && c != '/' && c != '"' && c != '\'';
}

// Character references in an attribute value: "&amp;" in an href is "&".
std::string DecodeReferences(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    // With no ';' within 12 bytes the '&' is plain text, so "?a=1&b=2" comes through whole.
    // "&#x10FFFF;" has its ';' 9 bytes on and fits.
    const size_t end = text.find(';', i + 1);
    if (end == std::string::npos || end - i > 12) {
      out += text[i];
      continue;
    }
    const std::string name = text.substr(i + 1, end - i - 1);
    long code = -1;
    if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      char* stop = nullptr;
      const std::string digits = name.substr(hex ? 2 : 1);
      code = std::strtol(digits.c_str(), &stop, hex ? 16 : 10);
      // strtol stops at the first character it can't read, so "&#12z;" leaves `stop` on the 'z'
      // and is refused, as is "&#x;" with no digits.
      if (digits.empty() || *stop != '\0') code = -1;
    } else {
      code = HtmlEntityCodePoint(name);
    }
    // Only the '&' is copied here; the loop then copies the rest of the refused reference
    // character by character, so it comes out unchanged.
    if (code <= 0 || code > 0x10FFFF) {
      out += text[i];
      continue;
    }
    std::string utf8;
    const auto c = static_cast<unsigned long>(code);
    // UTF-8 by hand, 6 bits to each trailing byte: "&#233;" is 0xE9, so 0xC0 | 3 and 0x80 | 0x29
    // give C3 A9.
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      utf8 += static_cast<char>(0xE0 | (c >> 12));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | (c >> 18));
      utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
    out += utf8;
    i = end;
  }
  return out;
}

// The attributes of the tag whose name ends at `pos`, by lower-case name (the first of each);
// `pos` ends after the tag's '>'.
std::map<std::string, std::string> ReadAttributes(const std::string& html, size_t& pos) {
  std::map<std::string, std::string> attributes;
  while (pos < html.size()) {
    while (pos < html.size() && (IsSpace(html[pos]) || html[pos] == '/'))
      ++pos;
    if (pos >= html.size()) break;
    if (html[pos] == '>') {
      ++pos;
      break;
    }
    const size_t nameStart = pos;
    while (pos < html.size() && IsNameChar(html[pos]))
      ++pos;
    if (pos == nameStart) {  // a stray quote or '='
      // Without this step the position would stay put and the loop would never end.
      ++pos;
      continue;
    }
    const std::string name = AsciiToLower(html.substr(nameStart, pos - nameStart));
    while (pos < html.size() && IsSpace(html[pos]))
      ++pos;
    std::string value;
    if (pos < html.size() && html[pos] == '=') {
      ++pos;
      while (pos < html.size() && IsSpace(html[pos]))
        ++pos;
      if (pos < html.size() && (html[pos] == '"' || html[pos] == '\'')) {
        const char quote = html[pos];
        const size_t end = html.find(quote, pos + 1);
        value = html.substr(pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1);
        pos = end == std::string::npos ? html.size() : end + 1;
      } else {
        const size_t start = pos;
        // A '/' belongs to an unquoted value, so href=/feed/ keeps both slashes.
        while (pos < html.size() && !IsSpace(html[pos]) && html[pos] != '>')
          ++pos;
        value = html.substr(start, pos - start);
      }
    }
    attributes.emplace(name, DecodeReferences(value));
  }
  return attributes;
}

// The tag name at `pos` (just after '<'), lower case, and where it ends.
std::string TagName(const std::string& html, size_t& pos) {
  // At "</p>" or "<!doctype" nothing matches, so the name is empty and `pos` stays; FindFeedLinks
  // then goes on to the next '<'.
  const size_t start = pos;
  while (pos < html.size() && std::isalnum(static_cast<unsigned char>(html[pos])))
    ++pos;
  return AsciiToLower(html.substr(start, pos - start));
}

// Whole words only, in any letter case: "alternate" is found in "home alternate" but not in
// "alternates".
bool HasToken(const std::string& list, const char* token) {
  size_t pos = 0;
  while (pos < list.size()) {
    while (pos < list.size() && IsSpace(list[pos]))
      ++pos;
    const size_t start = pos;
    while (pos < list.size() && !IsSpace(list[pos]))
      ++pos;
    if (pos > start && EqualsNoCase(std::string_view(list).substr(start, pos - start), token))
      return true;
  }
  return false;
}

// Parameters are cut off first: "application/rss+xml; charset=utf-8" is compared as
// "application/rss+xml". With no ';' find gives npos and the whole string is kept.
bool IsFeedType(const std::string& type) {
  const std::string bare = AsciiToLower(Trim(type.substr(0, type.find(';'))));
  for (const char* feed : kFeedTypes) {
    if (bare == feed) return true;
  }
  return false;
}

// Where `needle` (ASCII) is found at or after `from` in any letter case; npos when nowhere.
size_t FindNoCase(const std::string& text, const std::string& needle, size_t from) {
  // Only positions of '<' are tried, so `needle` must begin with one.
  for (size_t pos = text.find('<', from); pos != std::string::npos; pos = text.find('<', pos + 1)) {
    if (StartsWithNoCase(std::string_view(text).substr(pos), needle)) return pos;
  }
  return std::string::npos;
}

// A page's text in the code page: UTF-8 when it reads as such, else taken as the code page.
std::string AsCodePage(const std::string& text) {
  return IsValidUtf8(text) ? Utf8ToAnsi(text, true) : text;
}

}  // namespace

bool LooksLikeHtmlPage(const std::string& text, const std::string& contentType) {
  const std::string type = AsciiToLower(Trim(contentType.substr(0, contentType.find(';'))));
  if (type == "text/html" || type == "application/xhtml+xml") return true;
  size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  // Blanks and comments may alternate, so both are skipped until no comment follows. `pos` never
  // passes the text's size, which compare and substr would answer with an exception.
  for (;;) {
    while (pos < text.size() && IsSpace(text[pos]))
      ++pos;
    if (text.compare(pos, 4, "<!--") != 0) break;
    const size_t end = text.find("-->", pos + 4);
    if (end == std::string::npos) return false;
    pos = end + 3;
  }
  return StartsWithNoCase(std::string_view(text).substr(pos), "<!doctype html") ||
         StartsWithNoCase(std::string_view(text).substr(pos), "<html");
}

std::vector<DiscoveredFeed> FindFeedLinks(const std::string& html, const std::string& pageUrl) {
  struct Link {
    std::string href, title;
  };
  std::vector<Link> links;
  std::string base;
  bool haveBase = false;
  for (size_t pos = html.find('<'); pos != std::string::npos; pos = html.find('<', pos)) {
    if (html.compare(pos, 4, "<!--") == 0) {
      const size_t end = html.find("-->", pos + 4);
      if (end == std::string::npos) break;
      pos = end + 3;
      continue;
    }
    ++pos;
    const std::string name = TagName(html, pos);
    if (name != "link" && name != "base" && name != "script" && name != "style") continue;
    const std::map<std::string, std::string> attributes = ReadAttributes(html, pos);
    if (name == "script" || name == "style") {
      // `pos` lands on the '<' of the end tag, which the next round reads as a nameless tag and
      // passes. With no end tag it is npos, and so is the loop's next find, which ends the scan.
      pos = FindNoCase(html, "</" + name, pos);  // their content is no markup
      continue;
    }
    const auto value = [&attributes](const char* key) {
      const auto it = attributes.find(key);
      return it == attributes.end() ? std::string() : Trim(it->second);
    };
    if (name == "base") {
      // The first base with an href wins; its own href may be relative, so it is resolved against
      // the page.
      if (!haveBase && !value("href").empty()) {
        base = ResolveUrl(pageUrl, value("href"));
        haveBase = true;
      }
      continue;
    }
    if (!HasToken(value("rel"), "alternate") || !IsFeedType(value("type"))) continue;
    if (!value("href").empty()) links.push_back({value("href"), value("title")});
  }

  std::vector<DiscoveredFeed> feeds;
  std::set<std::string> seen;
  for (const Link& link : links) {
    const std::string href = AsCodePage(link.href);
    // feed:// and feed:http… are addresses of their own; anything else starts from the page.
    const bool feedScheme = StartsWithNoCase(href, "feed:");
    const std::string absolute = feedScheme ? href : ResolveUrl(haveBase ? base : pageUrl, href);
    // What did not resolve to an http(s) address (a relative href on a page of no address,
    // javascript: …) names no feed.
    if (!feedScheme && !IsHttpAddress(absolute)) continue;
    std::string address;
    // An empty return is success here; on anything else the link is dropped.
    if (!NormalizeFeedAddress(absolute, address).empty()) continue;
    // Duplicates are judged by normalized address, so two spellings that normalize alike give one
    // feed, with the first link's title.
    if (seen.insert(address).second) feeds.push_back({address, AsCodePage(link.title)});
  }
  return feeds;
}
