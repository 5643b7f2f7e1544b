#pragma once

// The inner markup of an element, taken from the text TinyXML parsed. TinyXML keeps no offsets,
// only rows and columns (when the document's tab size is above 0), so a locator walks the text
// the way TinyXML counts them.

#include <string>
#include <string_view>

class TiXmlElement;

class ElementMarkup {
 public:
  // `text` is the UTF-8 text the document was parsed from with tab size 1; it must outlive this.
  explicit ElementMarkup(std::string_view text) : text_(text) {}

  // The element's content as written, from the end of its start tag to its matching end tag.
  // False when it cannot be found.
  bool Content(const TiXmlElement& element, std::string_view& content);

 private:
  // The offset of the character at TinyXML's 0-based row and column.
  size_t Offset(int row, int col);

  std::string_view text_;
  // Where the walk stands: elements are asked for in document order, so it never goes back.
  size_t pos_ = 0;
  int row_ = 0;
  int col_ = 0;
};
