#pragma once

// TinyXML parses elements recursively, so a document nested deep enough overflows the stack.
// Every XML text the program reads is measured with this first.

#include <cstddef>
#include <string_view>

// Deeper than this is refused: no feed, tree file or menu file comes near it.
inline constexpr int kMaxXmlDepth = 2000;

// True when no element of the text is nested more than `maxDepth` levels deep. Counts elements
// the way TinyXML will see them; comments, CDATA sections, declarations and other markup that
// TinyXML reads as one node do not count.
bool XmlDepthWithin(std::string_view text, int maxDepth = kMaxXmlDepth);

// Where the first element nested more than `maxDepth` levels deep begins, or npos when none is:
// the text before it can still be read.
size_t FirstTooDeep(std::string_view text, int maxDepth = kMaxXmlDepth);
