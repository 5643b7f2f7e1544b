#include "code_page.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include <iconv.h>

namespace {

constexpr char kCodePage[] = "GB18030";

// U+FFFD, the replacement character, in UTF-8 and in GB18030.
constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD";
constexpr std::string_view kCodePageReplacement = "\x84\x31\xA4\x37";

// What becomes of a sequence that does not convert: `mark` stands for `unit` bytes of it. With
// `escape`, a byte of 8-bit input that does not convert is kept as the lone surrogate
// U+DC80 + (byte - 0x80) in UTF-8 (ED B2 80 .. ED B3 BF), and such a sequence in UTF-8 input
// turns back into its byte: so an undecodable byte survives a round trip unchanged. Valid
// UTF-8 never holds a surrogate, so nothing else is taken for one.
enum class Escape { kNone, kBytes, kUnescape };
struct Replacement {
  std::string_view mark;
  size_t unit = 1;
  Escape escape = Escape::kNone;
};

size_t Append(std::string& out, size_t used, std::string_view bytes) {
  out.replace(used, bytes.size(), bytes.data(), bytes.size());
  return used + bytes.size();
}

bool IsEscape(const unsigned char* p, size_t left) {
  return left >= 3 && p[0] == 0xED && (p[1] == 0xB2 || p[1] == 0xB3) && (p[2] & 0xC0) == 0x80;
}

// Replaces the sequence at `src` into `out` at `used` (which it advances); gives the bytes it
// took from the input.
size_t Replace(const char* src, size_t left, const Replacement& with, std::string& out,
               size_t& used) {
  const auto* p = reinterpret_cast<const unsigned char*>(src);
  if (with.escape == Escape::kUnescape && IsEscape(p, left)) {
    out[used++] = static_cast<char>(0x80 + ((p[1] - 0xB2) << 6) + (p[2] & 0x3F));
    return 3;
  }
  if (with.escape == Escape::kBytes && p[0] >= 0x80) {
    out[used++] = '\xED';
    out[used++] = static_cast<char>(0xB0 + (p[0] >> 6));
    out[used++] = static_cast<char>(0x80 | (p[0] & 0x3F));
    return 1;
  }
  used = Append(out, used, with.mark);
  return left < with.unit ? left : with.unit;
}

// One iconv descriptor per direction and thread: opening one costs far more than a short
// conversion, and a descriptor must not be used by two threads at once.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (Ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts `in`, appending to `out`. With `strict`, stops and returns false at the first
  // invalid or incomplete sequence; otherwise such bytes become '?' one by one.
  bool Convert(std::string_view in, std::string& out, bool strict, size_t unit = 1) {
    if (strict) return Run(in, out, nullptr);
    const Replacement question{"?", unit, Escape::kNone};
    return Run(in, out, &question);
  }

  // Converts `in`, appending to `out`; what does not convert is replaced as `with` says, or,
  // without `with`, stops the conversion with false.
  bool Run(std::string_view in, std::string& out, const Replacement* with) {
    if (!Ok()) {
      out.append(in);  // no converter on this system: pass the bytes through
      return with != nullptr;
    }
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    const size_t start = out.size();
    out.resize(start + in.size() * 2 + 16);
    size_t used = start;
    while (srcLeft > 0) {
      char* dst = out.data() + used;
      size_t dstLeft = out.size() - used;
      const size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      used = out.size() - dstLeft;
      if (rc != static_cast<size_t>(-1)) break;
      if (errno == E2BIG) {
        out.resize(out.size() * 2);
        continue;
      }
      if (!with) {
        out.resize(used);
        return false;
      }
      if (used + 8 > out.size()) out.resize(out.size() * 2 + 8);
      if (errno == EINVAL &&
          with->escape != Escape::kBytes) {  // a sequence cut off by the end: one mark for it
        used = Append(out, used, with->mark);
        break;
      }
      const size_t skip = Replace(src, srcLeft, *with, out, used);
      src += skip;
      srcLeft -= skip;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(used);
    return true;
  }

 private:
  iconv_t cd_;
};

Converter& FromUtf8() {
  thread_local Converter converter(kCodePage, "UTF-8");
  return converter;
}

Converter& ToUtf8() {
  thread_local Converter converter("UTF-8", kCodePage);
  return converter;
}

Converter& FromUtf16() {
  thread_local Converter converter(kCodePage, "UTF-16LE");
  return converter;
}

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The length of the valid UTF-8 sequence of two to four bytes at `p[i]` (a byte >= 0x80), with
// its code point in `cp`; 0 when none starts there.
__attribute__((always_inline)) inline size_t DecodeMultibyte(const unsigned char* p, size_t n,
                                                             size_t i, uint32_t& cp) {
  const unsigned char c = p[i];
  if (c >= 0xC2 && c <= 0xDF) {
    if (i + 1 >= n || (p[i + 1] & 0xC0) != 0x80) return 0;
    cp = ((c & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu);
    return 2;
  }
  if (c >= 0xE0 && c <= 0xEF) {
    if (i + 2 >= n || (p[i + 1] & 0xC0) != 0x80 || (p[i + 2] & 0xC0) != 0x80) return 0;
    cp = ((c & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
    return cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF) ? 3 : 0;  // no overlong, no surrogate
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (i + 3 >= n || (p[i + 1] & 0xC0) != 0x80 || (p[i + 2] & 0xC0) != 0x80 ||
        (p[i + 3] & 0xC0) != 0x80) {
      return 0;
    }
    cp = ((c & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) | ((p[i + 2] & 0x3Fu) << 6) |
         (p[i + 3] & 0x3Fu);
    return cp >= 0x10000 && cp <= 0x10FFFF ? 4 : 0;
  }
  return 0;
}

// GB18030 codes of the BMP characters, made once by iconv itself so that the fast conversion
// gives exactly its bytes: bytes big-endian in the low bits, 0 where iconv has none (the slow
// path decides those). A per-text iconv call is most of the cost of reading a feed's texts.
class Gb18030Table {
 public:
  static const Gb18030Table& Get() {
    static const Gb18030Table table;
    return table;
  }
  uint32_t operator[](uint32_t cp) const { return codes_[cp]; }

 private:
  Gb18030Table() : codes_(new uint32_t[0x10000]()) {
    Converter converter(kCodePage, "UTF-8");
    std::string out;
    for (uint32_t cp = 0x80; cp < 0x10000; ++cp) {
      if (cp >= 0xD800 && cp <= 0xDFFF) continue;
      char utf8[3];
      const size_t length = cp < 0x800 ? 2 : 3;
      if (length == 2) {
        utf8[0] = static_cast<char>(0xC0 | (cp >> 6));
        utf8[1] = static_cast<char>(0x80 | (cp & 0x3F));
      } else {
        utf8[0] = static_cast<char>(0xE0 | (cp >> 12));
        utf8[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        utf8[2] = static_cast<char>(0x80 | (cp & 0x3F));
      }
      out.clear();
      if (!converter.Run(std::string_view(utf8, length), out, nullptr)) continue;
      if (out.size() != 2 && out.size() != 4) continue;
      uint32_t code = 0;
      for (char c : out)
        code = (code << 8) | static_cast<unsigned char>(c);
      codes_[cp] = code;
    }
  }
  std::unique_ptr<uint32_t[]> codes_;
};

// Valid UTF-8 to GB18030 by the table; false (and `out` unspecified) at anything else.
bool FastUtf8ToCodePage(std::string_view text, std::string& out) {
  const Gb18030Table& table = Gb18030Table::Get();
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  out.resize(n * 2);  // no character grows more than twice: two UTF-8 bytes, four GB18030 bytes
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  size_t w = 0;
  for (size_t i = 0; i < n;) {
    // Runs of ASCII go eight bytes at a time.
    uint64_t word;
    if (i + 8 <= n && (std::memcpy(&word, p + i, 8), (word & 0x8080808080808080ull) == 0)) {
      std::memcpy(o + w, &word, 8);
      i += 8;
      w += 8;
      continue;
    }
    const unsigned char c = p[i];
    if (c < 0x80) {
      o[w++] = c;
      ++i;
      continue;
    }
    uint32_t cp = 0;
    const size_t length = DecodeMultibyte(p, n, i, cp);
    if (length == 0) return false;
    i += length;
    if (cp >= 0x10000) {  // GB18030's four-byte codes run linearly from U+10000 at 90 30 81 30
      uint32_t index = cp - 0x10000;
      o[w++] = static_cast<unsigned char>(0x90 + index / 12600);
      index %= 12600;
      o[w++] = static_cast<unsigned char>(0x30 + index / 1260);
      index %= 1260;
      o[w++] = static_cast<unsigned char>(0x81 + index / 10);
      o[w++] = static_cast<unsigned char>(0x30 + index % 10);
      continue;
    }
    const uint32_t code = table[cp];
    if (code == 0) return false;
    if (code > 0xFFFF) {
      o[w++] = static_cast<unsigned char>(code >> 24);
      o[w++] = static_cast<unsigned char>(code >> 16);
    }
    o[w++] = static_cast<unsigned char>(code >> 8);
    o[w++] = static_cast<unsigned char>(code);
  }
  out.resize(w);
  return true;
}

}  // namespace

std::string Utf8ToAnsi(std::string_view text, bool isUtf8) {
  if (!isUtf8 || IsAscii(text)) return std::string(text);
  std::string out;
  FromUtf8().Convert(text, out, false);
  return out;
}

std::string AnsiToUtf8(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  std::string out;
  ToUtf8().Convert(text, out, false);
  return out;
}

bool TryAnsiToUtf8(std::string_view text, std::string& out) {
  out.clear();
  if (IsAscii(text)) {
    out.assign(text);
    return true;
  }
  return ToUtf8().Convert(text, out, true);
}

std::string Utf16LeToAnsi(const char* data, size_t units) {
  std::string out;
  FromUtf16().Convert(std::string_view(data, units * 2), out, false, 2);
  return out;
}

std::string Utf8ToCodePage(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  std::string out;
  if (FastUtf8ToCodePage(utf8, out)) return out;
  out.clear();
  const Replacement with{kCodePageReplacement, 1, Escape::kUnescape};
  FromUtf8().Run(utf8, out, &with);
  return out;
}

void DecodeToUtf8(std::string_view bytes, const char* charset, UndecodableBytes undecodable,
                  std::string& out) {
  size_t unit = 1;
  if (std::strncmp(charset, "UTF-16", 6) == 0) unit = 2;
  if (std::strncmp(charset, "UTF-32", 6) == 0) unit = 4;
  const Replacement with{kUtf8Replacement, unit,
                         undecodable == UndecodableBytes::kKeep ? Escape::kBytes : Escape::kNone};
  if (std::strcmp(charset, kCodePage) == 0) {
    ToUtf8().Run(bytes, out, &with);
    return;
  }
  Converter converter("UTF-8", charset);
  converter.Run(bytes, out, &with);
}

size_t ValidUtf8Prefix(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    // Runs of ASCII go eight bytes at a time.
    while (i + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, p + i, 8);
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= n) break;
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    uint32_t cp = 0;
    const size_t length = DecodeMultibyte(p, n, i, cp);
    if (length == 0) return i;
    i += length;
  }
  return n;
}

void ReplaceInvalidUtf8(std::string& text) {
  size_t valid = ValidUtf8Prefix(text);
  if (valid == text.size()) return;
  std::string out(text, 0, valid);
  while (valid < text.size()) {
    out += kUtf8Replacement;
    ++valid;  // one mark for each byte that starts no valid sequence
    const size_t more = ValidUtf8Prefix(std::string_view(text).substr(valid));
    out.append(text, valid, more);
    valid += more;
  }
  text.swap(out);
}
