#include "title_matcher.h"

#include <cstring>
#include <utility>

#include "platform/text.h"

namespace {

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the folded `needle` (not empty) starts at `at`, every byte of `text` folded.
bool FoldedAt(std::string_view text, size_t at, std::string_view needle) {
  for (size_t k = 0; k < needle.size(); ++k) {
    if (Fold(text[at + k]) != needle[k]) return false;
  }
  return true;
}

// Whether `text` holds the folded `needle` anywhere, every byte of `text` folded.
bool HoldsFolded(std::string_view text, std::string_view needle) {
  if (needle.size() > text.size()) return false;
  const size_t last = text.size() - needle.size();
  const char first = needle[0];
  if (first >= 'a' && first <= 'z') {
    // c | 0x20 is `first` only for `first` and its upper case.
    for (size_t at = 0; at <= last; ++at) {
      if ((text[at] | 0x20) == first && FoldedAt(text, at, needle)) return true;
    }
    return false;
  }
  for (size_t from = 0; from <= last;) {
    const void* hit = std::memchr(text.data() + from, first, last - from + 1);
    if (!hit) return false;
    const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
    if (FoldedAt(text, at, needle)) return true;
    from = at + 1;
  }
  return false;
}

}  // namespace

TitleMatcher::TitleMatcher(std::string keyword) : keyword_(std::move(keyword)) {
  folded_.reserve(keyword_.size());
  for (char c : keyword_)
    folded_ += Fold(c);
}

bool TitleMatcher::Matches(std::string_view title) const {
  if (keyword_.empty()) return true;
  if (!HoldsFolded(title, folded_)) return false;
  return FindText(AsciiToLower(title), keyword_) != std::string::npos;
}
