#include "store/feed_address.h"

#include <cctype>

#include "platform/code_page.h"
#include "platform/text.h"

namespace {

// U+3000 in the code page: what a Chinese input method types for a blank.
constexpr std::string_view kIdeographicSpace = "\xA1\xA1";

std::string TrimAllBlanks(std::string text) {
  for (;;) {
    const std::string before = text;
    text = Trim(text);
    while (text.compare(0, kIdeographicSpace.size(), kIdeographicSpace) == 0)
      text.erase(0, kIdeographicSpace.size());
    while (text.size() >= kIdeographicSpace.size() &&
           text.compare(text.size() - kIdeographicSpace.size(), kIdeographicSpace.size(),
                        kIdeographicSpace) == 0 &&
           IsCharBoundary(text, text.size() - kIdeographicSpace.size()))
      text.erase(text.size() - kIdeographicSpace.size());
    if (text == before) return text;
  }
}

// The length of a scheme at the start of `text` (without its ':'), or 0 when it has none. A
// "host:8080/…" names a port, not a scheme.
size_t SchemeLength(const std::string& text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return 0;
  size_t i = 1;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') break;
    ++i;
  }
  if (i >= text.size() || text[i] != ':') return 0;
  size_t digits = i + 1;
  while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])))
    ++digits;
  if (digits > i + 1 && (digits == text.size() || text[digits] == '/' || text[digits] == '?'))
    return 0;
  return i;
}

// Where the authority of "scheme://authority/…" ends.
size_t AuthorityEnd(const std::string& address, size_t start) {
  const size_t end = address.find_first_of("/?#", start);
  return end == std::string::npos ? address.size() : end;
}

// The position after "scheme://", or npos when the address has no authority.
size_t AuthorityStart(const std::string& address) {
  const size_t scheme = SchemeLength(address);
  if (scheme == 0 || address.compare(scheme, 3, "://") != 0) return std::string::npos;
  return scheme + 3;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

const std::string& EmptyAddressText() {
  static const std::string text = Utf8ToAnsi("频道地址不能为空，请重新输入！", true);
  return text;
}

const std::string& NoHostText() {
  static const std::string text = Utf8ToAnsi("频道地址中没有主机名，请重新输入！", true);
  return text;
}

}  // namespace

const std::string& NotHttpAddressText() {
  static const std::string text =
      Utf8ToAnsi("只能订阅以 http:// 或 https:// 开头的地址，请重新输入！", true);
  return text;
}

bool IsHttpAddress(const std::string& address) {
  return StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://");
}

std::string NormalizeFeedAddress(const std::string& text, std::string& address) {
  std::string t = TrimAllBlanks(text);
  if (t.empty()) return EmptyAddressText();
  if (StartsWithNoCase(t, "feed:")) {
    t.erase(0, 5);
    // "feed://host/x", and the "feed://http://host/x" some pages write.
    if (t.compare(0, 2, "//") == 0) {
      const std::string inner = t.substr(2);
      t = SchemeLength(inner) > 0 ? inner : "http:" + t;
    }
    if (!IsHttpAddress(t)) return NotHttpAddressText();
  }
  if (t.compare(0, 2, "//") == 0) t = "http:" + t;
  const size_t scheme = SchemeLength(t);
  if (scheme == 0) {
    t = "http://" + t;
  } else {
    const std::string name = AsciiToLower(t.substr(0, scheme));
    if (name != "http" && name != "https") return NotHttpAddressText();
    t.replace(0, scheme, name);
    if (t.compare(scheme, 3, "://") != 0) return NotHttpAddressText();
  }
  // The host's letter case means nothing; the user's and the path's may.
  const size_t start = AuthorityStart(t);
  const size_t end = AuthorityEnd(t, start);
  const size_t at = t.rfind('@', end);
  const size_t host = at != std::string::npos && at >= start ? at + 1 : start;
  if (host >= end) return NoHostText();
  t.replace(host, end - host, AsciiToLower(t.substr(host, end - host)));
  address = t;
  return std::string();
}

bool SplitAddressCredentials(const std::string& address, AddressCredentials& out) {
  out = AddressCredentials();
  out.bare = address;
  const size_t start = AuthorityStart(address);
  if (start == std::string::npos) return false;
  const size_t end = AuthorityEnd(address, start);
  const size_t at = address.rfind('@', end);
  if (at == std::string::npos || at < start) return false;
  const std::string info = address.substr(start, at - start);
  const size_t colon = info.find(':');
  out.user = PercentDecoded(info.substr(0, colon));
  if (colon != std::string::npos) {
    out.password = PercentDecoded(info.substr(colon + 1));
    out.hasPassword = true;
  }
  out.bare = address.substr(0, start) + address.substr(at + 1);
  return true;
}

std::string AddressHost(const std::string& address) {
  const size_t start = AuthorityStart(address);
  if (start == std::string::npos) return std::string();
  const size_t end = AuthorityEnd(address, start);
  const size_t at = address.rfind('@', end);
  const size_t host = at != std::string::npos && at >= start ? at + 1 : start;
  return AsciiToLower(address.substr(host, end - host));
}

std::string FeedPasswordKey(const std::string& address, const std::string& user) {
  return "feed/" + AnsiToUtf8(user) + "@" + AnsiToUtf8(AddressHost(address));
}
