/*
 * Reads texts out of parsed elements and hands them back in the code page, undoing the
 * kBareAmpersand marks that the repair left. Text and Attribute go through CodePageText; Markup
 * works on the source text instead, and Description chooses between Markup and Text.
 */
#include "feed_text_reader.h"

#include <string_view>

#include <tinyxml.h>

#include "fetch/element_markup.h"
#include "platform/code_page.h"
#include "platform/text.h"

std::string FeedTextReader::Text(const TiXmlElement* e) const {
  const TiXmlNode* first = e->FirstChild();
  const TiXmlText* text = first ? first->ToText() : nullptr;
  if (!text) return std::string();
  return CodePageText(text->ValueStr());
}

std::string FeedTextReader::Attribute(const TiXmlElement* e, const char* name) const {
  const char* value = e->Attribute(name);
  return value ? CodePageText(value) : std::string();
}

std::string FeedTextReader::CodePageText(const std::string& utf8) const {
  if (!repairs_.bareAmpersands || utf8.find(kBareAmpersand) == std::string::npos) {
    return Utf8ToCodePage(utf8);
  }
  // The mark is no valid UTF-8, so it must be turned back before the conversion.
  std::string text(utf8);
  for (char& c : text) {
    if (c == kBareAmpersand) c = '&';
  }
  return Utf8ToCodePage(text);
}

bool FeedTextReader::Markup(const TiXmlElement* e, std::string& out) const {
  std::string_view content;
  if (!markup_ || !markup_->Content(*e, content)) return false;
  std::string condensed;
  bool blank = false;
  for (const char c : content) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      // Blanks are only noted here and written before the next character, so runs shrink to one
      // and none lead or trail.
      blank = !condensed.empty();
      continue;
    }
    if (blank) condensed += ' ';
    blank = false;
    if (c == kBareAmpersand) {
      // The result is still markup, so the '&' has to be written escaped.
      condensed += "&amp;";
    } else {
      condensed += c;
    }
  }
  out = Utf8ToCodePage(condensed);
  return true;
}

std::string FeedTextReader::Description(const TiXmlElement* e) const {
  std::string markup;
  if (!e->FirstChildElement() || !Markup(e, markup)) return Text(e);
  return markup;
}

std::string FeedTextReader::LegacyLink(const TiXmlElement* e) const {
  const TiXmlNode* first = e->FirstChild();
  const TiXmlText* text = first ? first->ToText() : nullptr;
  if (!repairs_.bareAmpersands || !text ||
      text->ValueStr().find(kBareAmpersand) == std::string::npos) {
    return std::string();
  }
  std::string utf8;
  // Gives the link as it reads with bare ampersands dropped: "?a=1&b=2" becomes "?a=1b=2".
  for (const char c : text->ValueStr()) {
    if (c != kBareAmpersand) utf8 += c;
  }
  return Trim(Utf8ToCodePage(utf8));
}
