#pragma once

// The search's keyword test of a title: the title with its ASCII letters in lower case must
// hold the keyword on a character boundary (double-byte characters matched whole, never
// folded). A title that holds the keyword also holds its bytes with every ASCII letter taken
// either way, byte for byte, so that cheap test comes first and the exact one runs only on the
// few titles that pass it.

#include <string>
#include <string_view>

class TitleMatcher {
 public:
  // `keyword` as PrepareSearch leaves it; empty: every title passes.
  explicit TitleMatcher(std::string keyword);

  bool Matches(std::string_view title) const;

 private:
  std::string keyword_;
  std::string folded_;  // every ASCII letter of the keyword in lower case, trail bytes too
};
