/*
 * Cuts the raw markup between an element's start and end tags out of the source text, using the
 * row and column TinyXML recorded for that element. Content turns that position into a byte offset
 * through Offset, then scans forward for the matching end tag. Offset keeps its cursor between
 * calls, so asking for elements in document order walks the text once.
 */
#include "element_markup.h"

#include <tinyxml.h>

namespace {

bool IsNameEnd(char c) {
  return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The end of the tag that starts at `pos` (just after its '>'), over quoted attribute values.
size_t TagEnd(std::string_view text, size_t pos) {
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == '"' || c == '\'') {
      // Jumps to the closing quote, so the '>' inside <a t="x>y"> does not end the tag.
      pos = text.find(c, pos + 1);
      if (pos == std::string_view::npos) return text.size();
    } else if (c == '>') {
      return pos + 1;
    }
  }
  return text.size();
}

size_t SkipPast(std::string_view text, size_t from, std::string_view end) {
  const size_t at = text.find(end, from);
  return at == std::string_view::npos ? text.size() : at + end.size();
}

}  // namespace

size_t ElementMarkup::Offset(int row, int col) {
  // The cursor only moves forward; an earlier position restarts the count from the top.
  if (row < row_ || (row == row_ && col < col_)) pos_ = 0, row_ = 0, col_ = 0;
  // TinyXML's own count: \r, \n, \r\n and \n\r end a row; a tab is one column at tab size 1;
  // a UTF-8 character is one column, except the marks EF BB BF, EF BF BE and EF BF BF.
  while (pos_ < text_.size() && (row_ < row || (row_ == row && col_ < col))) {
    const auto c = static_cast<unsigned char>(text_[pos_]);
    if (c == '\r' || c == '\n') {
      ++pos_;
      // "\r\n" is one row, while "\n\n" stays two.
      if (pos_ < text_.size() && text_[pos_] == (c == '\r' ? '\n' : '\r')) ++pos_;
      ++row_;
      col_ = 0;
      continue;
    }
    if (c == 0xEF && text_.compare(pos_, 3, "\xEF\xBB\xBF") != 0 &&
        text_.compare(pos_, 3, "\xEF\xBF\xBE") != 0 &&
        text_.compare(pos_, 3, "\xEF\xBF\xBF") != 0) {
      pos_ += 3;
      ++col_;
      continue;
    }
    if (c == 0xEF) {
      pos_ += 3;
      continue;
    }
    size_t step = 1;
    if (c >= 0xC2 && c <= 0xDF) step = 2;
    if (c >= 0xE0 && c <= 0xEF) step = 3;
    if (c >= 0xF0 && c <= 0xF4) step = 4;
    pos_ += step;
    ++col_;
  }
  return pos_;
}

bool ElementMarkup::Content(const TiXmlElement& element, std::string_view& content) {
  const size_t start = Offset(element.Row() - 1, element.Column() - 1);
  const std::string name = "<" + element.ValueStr();
  // Fails when the counted position does not land on this element's start tag.
  if (text_.compare(start, name.size(), name) != 0) return false;
  const size_t begin = TagEnd(text_, start + name.size());
  const std::string endTag = "</" + element.ValueStr();
  int depth = 0;
  for (size_t pos = text_.find('<', begin); pos != std::string_view::npos;
       pos = text_.find('<', pos)) {
    if (text_.compare(pos, 4, "<!--") == 0) {
      pos = SkipPast(text_, pos + 4, "-->");
    } else if (text_.compare(pos, 9, "<![CDATA[") == 0) {
      pos = SkipPast(text_, pos + 9, "]]>");
    } else if (text_.compare(pos, endTag.size(), endTag) == 0 &&
               pos + endTag.size() < text_.size() && IsNameEnd(text_[pos + endTag.size()])) {
      // In <a>x<a>y</a>z</a> the inner start tag makes depth 1, the first </a> brings it back to
      // 0, and the second returns x<a>y</a>z.
      if (depth-- == 0) {
        content = text_.substr(begin, pos - begin);
        return true;
      }
      pos += endTag.size();
    } else if (text_.compare(pos, name.size(), name) == 0 && pos + name.size() < text_.size() &&
               IsNameEnd(text_[pos + name.size()])) {
      const size_t end = TagEnd(text_, pos + name.size());
      // A nested <a/> has no end tag to wait for, so it must not deepen the count.
      if (text_[end - 1] == '>' && text_[end - 2] != '/') ++depth;
      pos = end;
    } else {
      ++pos;
    }
  }
  return false;
}
