/*
 * Settles a feed's encoding by a chain of tests and converts its bytes accordingly.
 * DecideFeedEncoding tries its sources in turn, and the first that gives an answer ends the chain;
 * FromLabel fills its result only when it returns true, so one variable serves the successive
 * attempts. The decision travels to DecodeFeed in a FeedEncoding, whose flags say when to cut at a
 * NUL and whether invalid bytes still need replacing. Both must be given the same bytes, as
 * validUtf8 holds only for the text that was tested.
 */
#include "feed_encoding.h"

#include <cstring>

#include "platform/charset_label.h"
#include "platform/code_page.h"
#include "platform/text.h"

namespace {

constexpr char kCodePage[] = "GB18030";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The text up to its first NUL byte.
std::string_view UpToNul(std::string_view bytes) {
  const void* nul = std::memchr(bytes.data(), '\0', bytes.size());
  return nul ? bytes.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - bytes.data()))
             : bytes;
}

bool StartsWithBytes(std::string_view bytes, std::string_view prefix) {
  return bytes.compare(0, prefix.size(), prefix) == 0;
}

// The 16- or 32-bit encoding the first bytes show, or null.
const char* WideEncoding(std::string_view bytes) {
  using namespace std::string_view_literals;
  struct Pattern {
    std::string_view start;
    const char* charset;
  };
  // Longer marks come first: the UTF-32LE mark FF FE 00 00 begins with the UTF-16LE mark FF FE and
  // would be taken for it. The sv suffix keeps the NULs, where a plain C string would end at the
  // first.
  static constexpr Pattern kPatterns[] = {
      {"\xFF\xFE\0\0"sv, "UTF-32LE"},
      {"\0\0\xFE\xFF"sv, "UTF-32BE"},
      {"\xFF\xFE"sv, "UTF-16LE"},
      {"\xFE\xFF"sv, "UTF-16BE"},
      {"<\0\0\0?\0\0\0x\0\0\0m\0\0\0l\0\0\0"sv, "UTF-32LE"},
      {"\0\0\0<\0\0\0?\0\0\0x\0\0\0m\0\0\0l"sv, "UTF-32BE"},
      {"<\0?\0x\0m\0l\0"sv, "UTF-16LE"},
      {"\0<\0?\0x\0m\0l"sv, "UTF-16BE"},
  };
  for (const Pattern& p : kPatterns) {
    if (StartsWithBytes(bytes, p.start)) return p.charset;
  }
  return nullptr;
}

// Bytes that start no valid sequence, for the last choice between the two likely encodings.
size_t UndecodableUtf8(std::string_view text) {
  size_t count = 0;
  size_t pos = ValidUtf8Prefix(text);
  // Each bad byte counts one and reading resumes right after it: for 'a', FF, 'b' the valid prefix
  // is 1, FF is counted, 'b' is valid again, and the count is 1.
  while (pos < text.size()) {
    ++count;
    ++pos;
    pos += ValidUtf8Prefix(text.substr(pos));
  }
  return count;
}

// GB18030's shape: ASCII, lead 81-FE with a trail 40-7E or 80-FE, or lead, 30-39, 81-FE, 30-39.
size_t UndecodableGb18030(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t count = 0;
  for (size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (c != 0x80 && c != 0xFF && i + 1 < n) {
      const unsigned char t = p[i + 1];
      if ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFE)) {
        i += 2;
        continue;
      }
      if (t >= 0x30 && t <= 0x39 && i + 3 < n && p[i + 2] >= 0x81 && p[i + 2] <= 0xFE &&
          p[i + 3] >= 0x30 && p[i + 3] <= 0x39) {
        i += 4;
        continue;
      }
    }
    // Only the lead is counted, and the byte after it is looked at afresh: C4 20 counts one, then
    // 20 passes as ASCII. A lead cut off by the end of the text counts too.
    ++count;
    ++i;
  }
  return count;
}

FeedEncoding Utf8(bool valid) {
  FeedEncoding e;
  e.validUtf8 = valid;
  return e;
}

FeedEncoding Named(const char* charset, bool keepUndecodable = false) {
  FeedEncoding e;
  e.charset = charset;
  e.keepUndecodable = keepUndecodable;
  return e;
}

// UTF-8 as named, unless the bytes are not UTF-8 but are the code page.
FeedEncoding Utf8OrCodePage(std::string_view text) {
  // UTF-8 is tested first because Chinese UTF-8 text can also have GB18030's shape: E4 B8 AD E6 96
  // 87 splits into the pairs E4B8, ADE6 and 9687 with nothing undecodable.
  if (IsValidUtf8(text)) return Utf8(true);
  if (UndecodableGb18030(text) == 0) return Named(kCodePage);
  return Utf8(false);
}

// The encoding a label names for 8-bit bytes; false when it names none. A UTF-8 label that is
// the channel's own choice is taken at its word; a declaration or a server's charset only while
// the bytes bear it out.
enum class LabelSource { kChoice, kFeedOrServer };
bool FromLabel(std::string_view label, LabelSource source, std::string_view text,
               FeedEncoding& out) {
  const Charset charset = LookupCharsetLabel(label);
  switch (charset.kind) {
    case CharsetKind::kCodePage:
      // Undecodable bytes are kept only when a label names the code page; where it is merely
      // inferred, Named's default has them replaced.
      out = Named(kCodePage, true);
      return true;
    case CharsetKind::kUtf8:
      out = source == LabelSource::kChoice ? Utf8(false) : Utf8OrCodePage(text);
      return true;
    case CharsetKind::kOther:
      out = Named(charset.iconvName);
      return true;
    case CharsetKind::kWide:
    case CharsetKind::kUnknown:
      break;
  }
  return false;
}

}  // namespace

std::string_view DeclaredEncoding(std::string_view text) {
  size_t pos = StartsWithBytes(text, kUtf8Mark) ? kUtf8Mark.size() : 0;
  while (pos < text.size() && kBlanks.find(text[pos]) != std::string_view::npos)
    ++pos;
  std::string_view rest = text.substr(pos);
  if (!StartsWithNoCase(rest, "<?xml") || rest.size() < 6) return std::string_view();
  // The sixth character must end the name, so "<?xml-stylesheet" is no declaration.
  if (rest[5] != '?' && kBlanks.find(rest[5]) == std::string_view::npos) return {};
  rest = rest.substr(0, rest.find('>'));
  for (size_t at = 5; at + 8 <= rest.size(); ++at) {
    if (!StartsWithNoCase(rest.substr(at), "encoding")) continue;
    size_t p = at + 8;
    while (p < rest.size() && kBlanks.find(rest[p]) != std::string_view::npos)
      ++p;
    if (p >= rest.size() || rest[p] != '=') continue;
    ++p;
    while (p < rest.size() && kBlanks.find(rest[p]) != std::string_view::npos)
      ++p;
    if (p >= rest.size() || (rest[p] != '"' && rest[p] != '\'')) return {};
    const size_t close = rest.find(rest[p], p + 1);
    if (close == std::string_view::npos) return {};
    // A view into `text`, so it lives no longer than the caller's buffer.
    return rest.substr(p + 1, close - p - 1);
  }
  return {};
}

FeedEncoding DecideFeedEncoding(std::string_view bytes, std::string_view httpCharset,
                                std::string_view chosen) {
  if (const char* wide = WideEncoding(bytes)) {
    FeedEncoding e = Named(wide);
    e.wide = true;
    return e;
  }
  const std::string_view text = UpToNul(bytes);
  // The UTF-8 mark is looked at before `chosen`, so it outranks the channel's choice.
  if (StartsWithBytes(text, kUtf8Mark)) return Utf8OrCodePage(text);

  FeedEncoding out;
  if (!chosen.empty() && FromLabel(chosen, LabelSource::kChoice, text, out)) return out;
  if (FromLabel(DeclaredEncoding(text), LabelSource::kFeedOrServer, text, out)) return out;
  if (IsValidUtf8(text)) return Utf8(true);
  if (FromLabel(httpCharset, LabelSource::kFeedOrServer, text, out)) return out;
  const size_t gb = UndecodableGb18030(text);
  // A tie goes to UTF-8: 2 bad bytes against 5 choose the code page, 3 against 3 do not.
  if (gb == 0 || gb < UndecodableUtf8(text)) return Named(kCodePage);
  return Utf8(false);
}

std::string DecodeFeed(std::string&& bytes, const FeedEncoding& encoding) {
  // Wide text has NULs inside ordinary characters ('A' is 41 00 in UTF-16LE), so it is cut only
  // after decoding.
  if (!encoding.wide) bytes.resize(UpToNul(bytes).size());
  const bool utf8 = std::strcmp(encoding.charset, "UTF-8") == 0;
  if (utf8 && !encoding.wide) {
    if (!encoding.validUtf8) ReplaceInvalidUtf8(bytes);
    return std::move(bytes);
  }
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2 + 32);
  DecodeToUtf8(bytes, encoding.charset,
               encoding.keepUndecodable ? UndecodableBytes::kKeep : UndecodableBytes::kReplace,
               out);
  // Swapping with an empty string lets go of the input's buffer, which clear() need not do.
  std::string().swap(bytes);
  if (encoding.wide) out.resize(UpToNul(out).size());
  return out;
}
