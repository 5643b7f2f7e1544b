#pragma once

// Which encoding a feed's bytes are in, and their conversion to the UTF-8 text that is parsed.
//
// The decision, in this order:
// 1. The first bytes set the character width: a byte-order mark, or "<?xml" written in
//    UTF-16LE/BE or UTF-32LE/BE. Such a feed is decoded whole and cut at its first U+0000.
//    Every other feed is 8-bit text that ends at its first NUL byte.
// 2. The encoding its XML declaration names, read through the labels browsers accept
//    (platform/charset_label.h): a GBK label is the code page, its bytes kept as they are;
//    a UTF-8 label (or a UTF-8 mark) is UTF-8, unless the bytes are not UTF-8 but are GB18030,
//    as Chinese sites send them; any other 8-bit encoding is converted. A 16- or 32-bit label
//    on 8-bit bytes says nothing.
// 3. Otherwise (no declaration, none of its encoding, an unknown label): UTF-8 when the bytes
//    are valid UTF-8; else the charset of the HTTP answer, when there is one; else the code
//    page when the bytes are valid GB18030; else whichever of the two leaves fewer bytes
//    undecoded.
// A channel's encoding choice (channel_entry.h), when it is not automatic, stands in for steps 2
// and 3: the feed's bytes are in that encoding, whatever it declares or its server says; a
// choice of UTF-8 is never read as the code page.
// Bytes that do not decode become U+FFFD, except in a feed that names (or is chosen to be in)
// the code page.

#include <string>
#include <string_view>

struct FeedEncoding {
  const char* charset = "UTF-8";  // iconv's name; "GB18030" is the code page
  bool wide = false;              // decoded before the cut at the first NUL
  bool keepUndecodable = false;   // undecodable bytes survive into the code-page texts
  bool validUtf8 = false;         // the bytes are known to be valid UTF-8 already
};

// `bytes` is the feed as it arrived; `httpCharset` the charset its server named, or empty;
// `chosen` the channel's encoding choice, empty (or unknown) for automatic.
FeedEncoding DecideFeedEncoding(std::string_view bytes, std::string_view httpCharset,
                                std::string_view chosen = std::string_view());

// The feed's text in UTF-8, cut at its first NUL, from `bytes` taken over.
std::string DecodeFeed(std::string&& bytes, const FeedEncoding& encoding);

// The encoding named by the feed's XML declaration (after an optional UTF-8 mark and blanks),
// or empty when there is none.
std::string_view DeclaredEncoding(std::string_view text);
