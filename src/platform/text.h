#pragma once

// Helpers for the program's 8-bit text: std::string holding GB18030 bytes (a superset of GBK,
// byte-identical for every GBK character). Every helper that looks at single characters steps
// over multibyte characters whole, so an ASCII byte that is the trail byte of a double-byte
// character (GBK trail bytes run from 0x40 to 0xFE) is never changed, found or removed.

#include <cstddef>
#include <string>
#include <string_view>

// Length in bytes of the character that starts at `pos` (1, 2 or 4). A byte that does not start
// a valid multibyte sequence, or a sequence cut off by the end of the text, counts as 1.
size_t CharLengthAt(std::string_view text, size_t pos);

// True when `pos` is 0, the length of the text or the first byte of a character.
bool IsCharBoundary(std::string_view text, size_t pos);

std::string AsciiToUpper(std::string_view text);
std::string AsciiToLower(std::string_view text);

// Trimming of single-byte characters in `set` (by default blank, tab, carriage return, line
// feed) from either end.
inline constexpr std::string_view kBlanks = " \t\r\n";
std::string TrimLeft(std::string_view text, std::string_view set = kBlanks);
std::string TrimRight(std::string_view text, std::string_view set = kBlanks);
std::string Trim(std::string_view text, std::string_view set = kBlanks);

// Position of the first occurrence of `needle` at or after `start` that begins on a character
// boundary, or std::string::npos.
size_t FindText(std::string_view text, std::string_view needle, size_t start = 0);

// Position of the last single-byte character `ch` in the text, or std::string::npos.
size_t ReverseFindChar(std::string_view text, char ch);

// Replaces every occurrence of `from` (found as FindText finds it) by `to`; returns the count.
int ReplaceAll(std::string& text, std::string_view from, std::string_view to);

// Removes every single-byte character of `set`; multibyte characters stay.
std::string RemoveChars(std::string_view text, std::string_view set);

// The text without the Unicode bidirectional embedding, override and isolate controls
// (U+202A-202E, U+2066-2069), for showing a name or title a feed chose: with them
// "live\u202Egpj.exe" shows as "liveexe.jpg". The stored text keeps them.
std::string WithoutBidiControls(std::string_view text);

// printf-style formatting into a new text.
std::string Format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// Case-insensitive comparison of ASCII letters, byte for byte otherwise.
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool EndsWithNoCase(std::string_view text, std::string_view suffix);

// True when the text holds a control character (a byte below 0x20, or 0x7F): a line break or a
// tab in a name would break every one-line-per-record listing of it. Such bytes are never part
// of a multibyte character.
bool HasControlChars(std::string_view text);
