/*
 * Turns markup into plain text in one pass, and plain text into markup. HtmlToText walks the input
 * by tag, blank, reference or character; blanks and breaking tags merely set a flag, and the next
 * visible piece pays for it with one space. References are decoded through UTF-8 into the code
 * page, so what is appended has the encoding of the rest. FirstChars and EscapeHtml stand apart
 * from that walk.
 */
#include "html_text.h"

#include <cstdlib>

#include "fetch/html_entities.h"
#include "platform/code_page.h"
#include "platform/text.h"
#include "store/xml_escape.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Builds the UTF-8 bytes by hand, then converts them: 0x20AC becomes E2 82 AC. The caller has
// already ruled out surrogates and values above 0x10FFFF, so four bytes suffice.
std::string CodePointText(unsigned long cp) {
  char utf8[4];
  size_t n = 0;
  if (cp < 0x80) {
    utf8[n++] = static_cast<char>(cp);
  } else if (cp < 0x800) {
    utf8[n++] = static_cast<char>(0xC0 | (cp >> 6));
    utf8[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    utf8[n++] = static_cast<char>(0xE0 | (cp >> 12));
    utf8[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    utf8[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    utf8[n++] = static_cast<char>(0xF0 | (cp >> 18));
    utf8[n++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    utf8[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    utf8[n++] = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return Utf8ToCodePage(std::string_view(utf8, n));
}

// The character a reference at `amp` stands for, and its length; false when it is none.
bool ReadReference(std::string_view html, size_t amp, std::string& out, size_t& length) {
  const size_t semi = html.find(';', amp + 1);
  // At most 31 characters may stand between '&' and ';', so a bare '&' in running text does not
  // pair with a distant semicolon.
  if (semi == std::string_view::npos || semi - amp > 32) return false;
  const std::string name(html.substr(amp + 1, semi - amp - 1));
  long cp = -1;
  if (name.size() > 1 && name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string digits = name.substr(hex ? 2 : 1);
    char* end = nullptr;
    if (digits.empty()) return false;
    cp = std::strtol(digits.c_str(), &end, hex ? 16 : 10);
    // `end` must reach the terminator, so "12ab" is refused as decimal. A number too large for
    // long comes back as LONG_MAX and fails the range test.
    if (*end != '\0' || cp <= 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  } else {
    cp = HtmlEntityCodePoint(name);
    if (cp < 0) return false;
  }
  // A no-break space becomes a plain one, so that HtmlToText condenses it with its neighbours.
  out = cp == 0xA0 ? std::string(" ") : CodePointText(static_cast<unsigned long>(cp));
  length = semi - amp + 1;
  return true;
}

// A tag (its text between < and >) that ends a line or a block, so that words on either side
// stay apart; inline tags such as <b> or <em> join what they surround.
bool BreaksTheText(std::string_view tag) {
  if (!tag.empty() && tag.front() == '/') tag.remove_prefix(1);
  size_t n = 0;
  // The name ends at the first character that is no letter or digit: "br/" gives "br", and "p
  // class=x" gives "p".
  while (n < tag.size() && ((tag[n] >= 'a' && tag[n] <= 'z') || (tag[n] >= 'A' && tag[n] <= 'Z') ||
                            (tag[n] >= '0' && tag[n] <= '9')))
    ++n;
  const std::string name = AsciiToLower(tag.substr(0, n));
  static const char* const kBreaking[] = {
      "br",    "p",          "div", "li",      "ul",      "ol",     "tr", "td", "th",
      "table", "blockquote", "pre", "hr",      "h1",      "h2",     "h3", "h4", "h5",
      "h6",    "dd",         "dt",  "section", "article", "figure", "img"};
  for (const char* breaking : kBreaking) {
    if (name == breaking) return true;
  }
  return false;
}

}  // namespace

std::string HtmlToText(std::string_view html) {
  std::string text;
  text.reserve(html.size());
  bool blank = false;  // a blank is owed before the next character
  // Owing the blank trims both ends: none is put before the first piece, and one still owed at the
  // end is never written. " a <b>b</b><br>c " gives "a b c".
  const auto put = [&](std::string_view piece) {
    if (blank && !text.empty()) text += ' ';
    blank = false;
    text += piece;
  };
  for (size_t i = 0; i < html.size();) {
    const char c = html[i];
    if (c == '<') {
      // A comment may hold '>' itself, so it has to be told from a tag before its end is sought.
      const bool comment = html.compare(i, 4, "<!--") == 0;
      const size_t end = comment ? html.find("-->", i + 4) : html.find('>', i + 1);
      if (end == std::string_view::npos) break;  // an unfinished tag shows nothing
      if (!comment && BreaksTheText(html.substr(i + 1, end - i - 1))) blank = true;
      i = end + (comment ? 3 : 1);
      continue;
    }
    if (IsBlank(c)) {
      blank = true;
      ++i;
      continue;
    }
    std::string decoded;
    size_t length = 0;
    if (c == '&' && ReadReference(html, i, decoded, length)) {
      if (decoded == " ") {
        blank = true;
      } else {
        put(decoded);
      }
      // Steps over the whole reference, so its result is not read again: "&amp;lt;" gives the text
      // "&lt;", and a decoded '<' opens no tag.
      i += length;
      continue;
    }
    // A multibyte character is copied whole, so its later bytes are never tested as characters of
    // their own.
    const size_t n = CharLengthAt(html, i);
    put(html.substr(i, n));
    i += n;
  }
  return text;
}

std::string FirstChars(std::string_view text, size_t maxChars) {
  size_t pos = 0;
  for (size_t count = 0; count < maxChars && pos < text.size(); ++count)
    pos += CharLengthAt(text, pos);
  // A text of exactly `maxChars` characters ends here and gets no ellipsis; a longer one gets it
  // on top of the `maxChars` kept.
  if (pos >= text.size()) return std::string(text);
  return std::string(text.substr(0, pos)) + Utf8ToCodePage("\xE2\x80\xA6");
}

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  AppendXmlEscaped(out, text, XmlControlChars::kDropped);
  return out;
}
