#include "code_page.h"

#include <cerrno>

#include <iconv.h>

namespace {

constexpr char kCodePage[] = "GB18030";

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
    if (!Ok()) {
      out.append(in);  // no converter on this system: pass the bytes through
      return !strict;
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
      if (strict) {
        out.resize(used);
        return false;
      }
      if (used == out.size()) out.resize(out.size() * 2);
      if (errno == EINVAL) {  // a sequence cut off by the end: one mark for the tail
        out[used++] = '?';
        break;
      }
      // EILSEQ: replace one unit and go on.
      const size_t skip = srcLeft < unit ? srcLeft : unit;
      src += skip;
      srcLeft -= skip;
      out[used++] = '?';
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
