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
