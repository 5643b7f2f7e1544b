#include "code_page.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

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
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;   // no overlong form
      if (c == 0xED) high = 0x9F;  // no surrogate
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
      return i;
    }
    if (i + length > n || p[i + 1] < low || p[i + 1] > high) return i;
    for (size_t k = 2; k < length; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return i;
    }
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
