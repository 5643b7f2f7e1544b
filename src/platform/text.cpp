/*
 * Works on GB18030 bytes held in ordinary strings. CharLengthAt is the base: the searching,
 * trimming, replacing and case-changing helpers start at a character boundary and advance by its
 * result, so they do not mistake a trail byte for an ASCII character. The walks run forward from
 * the start of the text, because a byte seen alone does not show whether it leads or trails.
 * Results are new strings, except in ReplaceAll, which changes its argument.
 */
#include "text.h"

#include <cstdarg>
#include <cstdio>

namespace {

bool InRange(unsigned char c, unsigned char low, unsigned char high) {
  return c >= low && c <= high;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Independent of the C locale; bytes outside A-Z, including those above 0x7F, come back unchanged.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

template <typename Map>
std::string MapSingleByteChars(std::string_view text, Map map) {
  std::string out(text);
  for (size_t i = 0; i < out.size();) {
    // Measuring the string being changed works because only bytes before i have been altered. In
    // 81 61 the trail byte 61 stays, while a lone 61 ('a') can become 'A'.
    size_t n = CharLengthAt(out, i);
    if (n == 1) out[i] = map(out[i]);
    i += n;
  }
  return out;
}

bool InSet(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

}  // namespace

// The second byte decides between two and four bytes: 81 40 is a pair, while 81 36 needs two more
// bytes, as in 81 36 A6 37. The result is at least 1, even past the end, so loops that add it
// always advance.
size_t CharLengthAt(std::string_view text, size_t pos) {
  if (pos >= text.size()) return 1;
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (!InRange(b0, 0x81, 0xFE) || pos + 1 >= text.size()) return 1;
  const auto b1 = static_cast<unsigned char>(text[pos + 1]);
  if (InRange(b1, 0x40, 0x7E) || InRange(b1, 0x80, 0xFE)) return 2;
  if (InRange(b1, 0x30, 0x39) && pos + 3 < text.size() &&
      InRange(static_cast<unsigned char>(text[pos + 2]), 0x81, 0xFE) &&
      InRange(static_cast<unsigned char>(text[pos + 3]), 0x30, 0x39)) {
    return 4;
  }
  return 1;
}

// Walks from the start and checks whether it lands exactly on pos. For B0 A1 61 the walk stops at
// 0, 2 and 3, so 1 is no boundary; a pos beyond the end gives false.
bool IsCharBoundary(std::string_view text, size_t pos) {
  size_t i = 0;
  while (i < pos && i < text.size())
    i += CharLengthAt(text, i);
  return i == pos;
}

std::string AsciiToUpper(std::string_view text) { return MapSingleByteChars(text, UpperAscii); }

std::string AsciiToLower(std::string_view text) { return MapSingleByteChars(text, LowerAscii); }

std::string TrimLeft(std::string_view text, std::string_view set) {
  size_t i = 0;
  while (i < text.size() && CharLengthAt(text, i) == 1 && InSet(set, text[i]))
    ++i;
  return std::string(text.substr(i));
}

std::string TrimRight(std::string_view text, std::string_view set) {
  // A trail byte may look like a member of the set, so walk forward to find where the last
  // character that is not trimmed ends.
  size_t keep = 0;
  for (size_t i = 0; i < text.size();) {
    size_t n = CharLengthAt(text, i);
    // With a backslash (5C) as the set, 81 5C 5C keeps its first two bytes: the first 5C belongs
    // to a character, the second stands alone.
    if (n > 1 || !InSet(set, text[i])) keep = i + n;
    i += n;
  }
  return std::string(text.substr(0, keep));
}

std::string Trim(std::string_view text, std::string_view set) {
  return TrimLeft(TrimRight(text, set), set);
}

// A start inside a multibyte character moves on to the next boundary. An empty needle matches at
// start itself, as long as that is within the text.
size_t FindText(std::string_view text, std::string_view needle, size_t start) {
  if (needle.empty()) return start <= text.size() ? start : std::string::npos;
  size_t i = 0;
  while (i < start && i < text.size())
    i += CharLengthAt(text, i);
  for (; i + needle.size() <= text.size(); i += CharLengthAt(text, i)) {
    if (text.compare(i, needle.size(), needle) == 0) return i;
  }
  return std::string::npos;
}

size_t ReverseFindChar(std::string_view text, char ch) {
  size_t found = std::string::npos;
  for (size_t i = 0; i < text.size();) {
    size_t n = CharLengthAt(text, i);
    if (n == 1 && text[i] == ch) found = i;
    i += n;
  }
  return found;
}

int ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  // An empty match would never advance i, and the loop below would not end.
  if (from.empty()) return 0;
  int count = 0;
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, from.size(), from) == 0) {
      // The replacement goes to a separate string and is not searched again: "aaa" with "aa"
      // replaced by "b" becomes "ba", count 1.
      out.append(to);
      i += from.size();
      ++count;
    } else {
      size_t n = CharLengthAt(text, i);
      out.append(text, i, n);
      i += n;
    }
  }
  if (count > 0) text.swap(out);
  return count;
}

std::string RemoveChars(std::string_view text, std::string_view set) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t n = CharLengthAt(text, i);
    if (n > 1 || !InSet(set, text[i])) out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

std::string WithoutBidiControls(std::string_view text) {
  // In GB18030 the nine controls are the four-byte codes 81 36 A6 37 .. 81 36 A7 31 and
  // 81 36 AC 32 .. 81 36 AC 35.
  const auto isControl = [&](size_t i) {
    if (text.compare(i, 2, "\x81\x36") != 0 || i + 4 > text.size()) return false;
    const auto third = static_cast<unsigned char>(text[i + 2]);
    const auto fourth = static_cast<unsigned char>(text[i + 3]);
    // The last byte runs only from 30 to 39, so U+202A-202E carries over from A6 39 to A7 30.
    return (third == 0xA6 && fourth >= 0x37 && fourth <= 0x39) ||
           (third == 0xA7 && fourth >= 0x30 && fourth <= 0x31) ||
           (third == 0xAC && fourth >= 0x32 && fourth <= 0x35);
  };
  // Only a shortcut: the two bytes may also straddle characters, which the walk below sorts out.
  if (text.find("\x81\x36") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t n = CharLengthAt(text, i);
    if (!(n == 4 && isControl(i))) out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

std::string Format(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  va_list copy;
  va_copy(copy, args);
  // Measuring uses up its argument list, so it gets a copy and args stays fresh for the second
  // call.
  const int needed = std::vsnprintf(nullptr, 0, pattern, copy);
  va_end(copy);
  std::string out;
  if (needed > 0) {
    // One byte more for the NUL vsnprintf writes, cut off again afterwards: "%d" with 42 needs 2,
    // so 3, then 2. An error or an empty result leaves the text empty.
    out.resize(static_cast<size_t>(needed) + 1);
    std::vsnprintf(out.data(), out.size(), pattern, args);
    out.resize(static_cast<size_t>(needed));
  }
  va_end(args);
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && !(IsAsciiLetter(a[i]) && LowerAscii(a[i]) == LowerAscii(b[i]))) {
      return false;
    }
  }
  return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// The size test comes first because the subtraction would wrap around for a suffix longer than the
// text.
bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

bool HasControlChars(std::string_view text) {
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control characters
    // without this cast.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return true;
  }
  return false;
}
