#pragma once

// Character-encoding labels as web browsers read them (the labels of the WHATWG Encoding
// Standard), never through iconv's own alias list: iconv's "GB" is ISO646-GB and its "CSGB2312"
// strict EUC-CN, while a browser takes both for GBK.

#include <string_view>

enum class CharsetKind {
  kUnknown,  // no such label
  kUtf8,
  kCodePage,  // GBK and its supersets: the program's own code page, GB18030
  kWide,      // a 16- or 32-bit encoding; meaningless for 8-bit bytes
  kOther,     // an 8-bit encoding that iconv converts from, named by `iconvName`
};

struct Charset {
  CharsetKind kind = CharsetKind::kUnknown;
  const char* iconvName = "";  // iconv's name of the encoding, "" for kUnknown
};

// The encoding a label names; blanks around it and ASCII letter case do not count.
Charset LookupCharsetLabel(std::string_view label);

// The charset parameter of a Content-Type value ("text/xml; charset=big5" gives "big5"), or
// empty when there is none.
std::string_view ContentTypeCharset(std::string_view contentType);
