/*
 * Measures how deeply XML elements nest by one forward scan, with a counter instead of recursion,
 * so the text's depth costs no stack. FirstTooDeep jumps from one '<' to the next and lets the
 * helpers skip each piece of markup whole, so a '<' inside a comment, CDATA section or quoted
 * attribute is not counted.
 */
#include "xml_nesting.h"

#include <cstring>

namespace {

size_t SkipPast(std::string_view text, size_t from, std::string_view end) {
  const size_t at = text.find(end, from);
  return at == std::string_view::npos ? text.size() : at + end.size();
}

// Bytes from 127 up count as letters, so a name starting with a multi-byte UTF-8 character still
// opens an element.
bool StartsElementName(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 127 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// From just after "<name", to just after the tag's '>'; tells whether the tag closed itself.
size_t SkipTag(std::string_view text, size_t pos, bool& selfClosing) {
  char last = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    if (c == '"' || c == '\'') {
      const size_t close = text.find(c, pos + 1);
      if (close == std::string_view::npos) return text.size();
      pos = close + 1;
      // Remembering the quote keeps a slash inside a value from counting: <a b="/"> stays open,
      // while <a b="/"/> closes itself.
      last = c;
      continue;
    }
    if (c == '>') {
      selfClosing = last == '/';
      return pos + 1;
    }
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') last = c;
    ++pos;
  }
  return pos;
}

}  // namespace

bool XmlDepthWithin(std::string_view text, int maxDepth) {
  return FirstTooDeep(text, maxDepth) == std::string_view::npos;
}

size_t FirstTooDeep(std::string_view text, int maxDepth) {
  int depth = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    const void* found = std::memchr(text.data() + pos, '<', text.size() - pos);
    if (!found) break;
    pos = static_cast<size_t>(static_cast<const char*>(found) - text.data());
    const std::string_view rest = text.substr(pos);
    if (rest.compare(0, 4, "<!--") == 0) {
      pos = SkipPast(text, pos + 4, "-->");
    } else if (rest.compare(0, 9, "<![CDATA[") == 0) {
      pos = SkipPast(text, pos + 9, "]]>");
    } else if (rest.compare(0, 2, "</") == 0) {
      // A surplus closing tag must not push the depth below zero, or later elements would be
      // measured too shallow.
      if (depth > 0) --depth;
      pos = SkipPast(text, pos + 2, ">");
    } else if (rest.size() > 1 && StartsElementName(rest[1])) {
      bool selfClosing = false;
      const size_t start = pos;
      pos = SkipTag(text, pos + 1, selfClosing);
      // With maxDepth 2, <a><b><c> reaches depth 3 at <c>, and the position of its '<' is
      // returned.
      if (!selfClosing && ++depth > maxDepth) return start;
    } else {
      pos = SkipPast(text, pos + 1, ">");  // <?...>, <!DOCTYPE ...> and the like
    }
  }
  return std::string_view::npos;
}
