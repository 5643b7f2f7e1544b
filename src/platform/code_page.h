#pragma once

// Conversions between the program's 8-bit text (GB18030, see text.h) and UTF-8 / UTF-16.
// Every conversion is safe to call from any thread.

#include <cstddef>
#include <string>
#include <string_view>

// When `isUtf8` is false, returns the text unchanged. When true, converts the text from UTF-8
// to the code page; each byte that is not part of valid UTF-8 becomes '?'.
std::string Utf8ToAnsi(std::string_view text, bool isUtf8);

// Converts code-page text to UTF-8; each byte that is not part of a valid character becomes '?'.
std::string AnsiToUtf8(std::string_view text);

// Strict conversion of code-page text to UTF-8: false, and `out` unspecified, when the text
// holds a byte sequence that is not a valid character.
bool TryAnsiToUtf8(std::string_view text, std::string& out);

// Converts `units` UTF-16LE code units starting at `data` to the code page; an unpaired
// surrogate becomes '?'.
std::string Utf16LeToAnsi(const char* data, size_t units);

// The conversions feeds need: nothing undecodable becomes '?' or a NUL.

// Converts UTF-8 to the code page. A sequence that is not valid UTF-8 becomes U+FFFD, except a
// byte that DecodeToUtf8 kept (UndecodableBytes::kKeep), which becomes that byte again.
std::string Utf8ToCodePage(std::string_view utf8);

enum class UndecodableBytes {
  kReplace,  // each becomes U+FFFD
  kKeep,     // each is kept, to come back unchanged from Utf8ToCodePage
};

// Converts `bytes` in the iconv encoding `charset` to UTF-8, appending to `out`.
void DecodeToUtf8(std::string_view bytes, const char* charset, UndecodableBytes undecodable,
                  std::string& out);

// The length of the longest prefix of `text` that is valid UTF-8 (no overlong forms, no
// surrogates, nothing past U+10FFFF).
size_t ValidUtf8Prefix(std::string_view text);
inline bool IsValidUtf8(std::string_view text) { return ValidUtf8Prefix(text) == text.size(); }

// Replaces each byte of `text` that does not start a valid UTF-8 sequence by U+FFFD.
void ReplaceInvalidUtf8(std::string& text);
