#include "views/own_page_utf8.h"

#include <initializer_list>

#include "platform/code_page.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiAlnum(char c) { return IsAsciiAlpha(c) || (c >= '0' && c <= '9'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view text, std::string_view lowerWord) {
  if (text.size() != lowerWord.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (Lower(text[i]) != lowerWord[i]) return false;
  return true;
}

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (name == n) return true;
  return false;
}

// Attributes whose values are only ever text: they never become an address or a style.
bool IsTextOnlyAttribute(std::string_view name) {
  return IsOneOf(name,
                 {"alt", "title", "class", "id", "name", "lang", "dir", "label", "summary", "abbr",
                  "axis", "headers", "align", "valign", "color", "bgcolor", "face"}) ||
         name.rfind("aria-", 0) == 0 || name.rfind("data-", 0) == 0;
}

// Elements whose parsing is not followed here, or that carry addresses by other means.
bool IsUnfollowedElement(std::string_view name) {
  return IsOneOf(name, {"form", "link", "script", "textarea", "xmp", "plaintext", "iframe",
                        "noembed", "noframes", "svg", "math"});
}

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hex && Lower(c) >= 'a' && Lower(c) <= 'f') return Lower(c) - 'a' + 10;
  return -1;
}

// A character reference at `text` ('&' first) that may stand for a character beyond ASCII.
// Named references are judged without the parser's table of names: any name but the five that
// stand for ASCII counts, except one run on by '=', which the parser leaves as it is inside an
// attribute value.
bool MayStandForNonAscii(std::string_view text) {
  if (text.size() < 2) return false;
  if (text[1] == '#') {
    size_t i = 2;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    unsigned value = 0;
    bool digits = false;
    for (; i < text.size(); ++i) {
      const int digit = DigitValue(text[i], hex);
      if (digit < 0) break;
      digits = true;
      value = value * (hex ? 16 : 10) + static_cast<unsigned>(digit);
      if (value >= 0x80) return true;
    }
    return digits && value == 0;  // "&#0;" stands for U+FFFD
  }
  size_t end = 1;
  while (end < text.size() && IsAsciiAlnum(text[end]))
    ++end;
  if (end == 1) return false;  // a '&' alone
  const std::string_view name = text.substr(1, end - 1);
  for (std::string_view ascii : {"amp", "lt", "gt", "quot", "apos"})
    if (EqualsNoCase(name, ascii)) return false;
  return !(end < text.size() && text[end] == '=');
}

// Text the engine may read an address or a style from: ASCII, no character reference beyond
// it, no backslash (a style's escape may spell any character).
bool IsAsciiForAddresses(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) >= 0x80 || c == '\\') return false;
    if (c == '&' && MayStandForNonAscii(text.substr(i))) return false;
  }
  return true;
}

bool ContainsNoCase(std::string_view text, std::string_view lowerWord) {
  for (size_t i = 0; i + lowerWord.size() <= text.size(); ++i)
    if (EqualsNoCase(text.substr(i, lowerWord.size()), lowerWord)) return true;
  return false;
}

// A style (an element's text or a style attribute) reads alike when it names no address beyond
// ASCII: wholly ASCII, or with other characters (a font's name) but no url() or image-set() at
// all; never an escape or an import.
bool IsStyleForAddresses(std::string_view style) {
  if (style.find('\\') != std::string_view::npos || ContainsNoCase(style, "@import")) return false;
  return IsAsciiForAddresses(style) ||
         (!ContainsNoCase(style, "url(") && !ContainsNoCase(style, "image-set("));
}

// Walks the page the way an HTML parser tokenizes it, as far as the rule needs.
class PageScanner {
 public:
  explicit PageScanner(std::string_view page) : m_page(page) {}

  bool Qualifies() {
    while ((m_pos = m_page.find('<', m_pos)) != std::string_view::npos) {
      const char next = At(m_pos + 1);
      if (m_page.compare(m_pos, 4, "<!--") == 0) {
        SkipComment();
      } else if (next == '!' || next == '?') {
        SkipTo('>');  // a doctype, or a bogus comment
      } else if (next == '/' && IsAsciiAlpha(At(m_pos + 2))) {
        m_pos += 2;
        if (!ScanTag(false)) return false;
      } else if (next == '/') {
        SkipTo('>');
      } else if (IsAsciiAlpha(next)) {
        ++m_pos;
        if (!ScanTag(true)) return false;
      } else {
        ++m_pos;  // a '<' in the text
      }
    }
    return true;
  }

 private:
  char At(size_t i) const { return i < m_page.size() ? m_page[i] : '\0'; }
  bool AtEnd() const { return m_pos >= m_page.size(); }

  void SkipTo(char c) {
    const size_t found = m_page.find(c, m_pos);
    m_pos = found == std::string_view::npos ? m_page.size() : found + 1;
  }

  // "<!-->" and "<!--->" end at once; otherwise "-->" or "--!>" ends it.
  void SkipComment() {
    m_pos += 4;
    if (At(m_pos) == '>') {
      ++m_pos;
      return;
    }
    if (At(m_pos) == '-' && At(m_pos + 1) == '>') {
      m_pos += 2;
      return;
    }
    for (; !AtEnd(); ++m_pos) {
      if (m_page.compare(m_pos, 3, "-->") == 0) {
        m_pos += 3;
        return;
      }
      if (m_page.compare(m_pos, 4, "--!>") == 0) {
        m_pos += 4;
        return;
      }
    }
  }

  // A tag from its name on, to just past its '>'; false when it disqualifies the page.
  bool ScanTag(bool start) {
    std::string name;
    for (; !AtEnd() && !IsSpace(At(m_pos)) && At(m_pos) != '/' && At(m_pos) != '>'; ++m_pos)
      name += Lower(At(m_pos));
    if (!IsAsciiForAddresses(name) || IsUnfollowedElement(name)) return false;
    while (!AtEnd()) {
      const char c = At(m_pos);
      if (IsSpace(c) || c == '/') {
        ++m_pos;
        continue;
      }
      if (c == '>') break;
      if (!ScanAttribute(start)) return false;
    }
    ++m_pos;
    if (!start) return true;
    if (name == "style") return ScanRawText("style", true);
    if (name == "title") return ScanRawText("title", false);
    return true;
  }

  bool ScanAttribute(bool start) {
    std::string name(1, Lower(At(m_pos++)));  // may be '=' itself
    for (; !AtEnd(); ++m_pos) {
      const char c = At(m_pos);
      if (IsSpace(c) || c == '/' || c == '>' || c == '=') break;
      name += Lower(c);
    }
    while (IsSpace(At(m_pos)))
      ++m_pos;
    std::string_view value;
    if (At(m_pos) == '=') {
      ++m_pos;
      while (IsSpace(At(m_pos)))
        ++m_pos;
      const char quote = At(m_pos);
      if (quote == '"' || quote == '\'') {
        const size_t close = m_page.find(quote, m_pos + 1);
        const size_t end = close == std::string_view::npos ? m_page.size() : close;
        value = m_page.substr(m_pos + 1, end - m_pos - 1);
        m_pos = end + 1;
      } else if (quote != '>') {
        const size_t from = m_pos;
        while (!AtEnd() && !IsSpace(At(m_pos)) && At(m_pos) != '>')
          ++m_pos;
        value = m_page.substr(from, m_pos - from);
      }
    }
    // An end tag's attributes are dropped by the parser.
    if (!IsAsciiForAddresses(name)) return false;
    if (!start || IsTextOnlyAttribute(name)) return true;
    return name == "style" ? IsStyleForAddresses(value) : IsAsciiForAddresses(value);
  }

  // The text of a style or title element, to its end tag ("</name" followed by white space,
  // '/' or '>').
  bool ScanRawText(std::string_view name, bool isStyle) {
    const size_t from = m_pos;
    size_t end = m_page.size();
    for (size_t i = m_page.find("</", from); i != std::string_view::npos;
         i = m_page.find("</", i + 2)) {
      const char after = At(i + 2 + name.size());
      if (EqualsNoCase(m_page.substr(i + 2, name.size()), name) &&
          (IsSpace(after) || after == '/' || after == '>' ||
           i + 2 + name.size() >= m_page.size())) {
        end = i;
        break;
      }
    }
    m_pos = end;
    return !isStyle || IsStyleForAddresses(m_page.substr(from, end - from));
  }

  std::string_view m_page;
  size_t m_pos = 0;
};

}  // namespace

bool AddressesReadAlikeInAnyCodePage(std::string_view page) {
  return PageScanner(page).Qualifies();
}

bool OwnPageAsUtf8(std::string_view page, std::string& utf8) {
  // Judged on the converted text: there every byte below 0x80 is the ASCII character itself.
  return TryAnsiToUtf8(page, utf8) && AddressesReadAlikeInAnyCodePage(utf8);
}
