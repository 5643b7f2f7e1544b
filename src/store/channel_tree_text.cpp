#include "store/channel_tree_text.h"

#include <algorithm>
#include <string_view>

#include "platform/code_page.h"
#include "store/xml_nesting.h"

namespace {

// Bytes that are never part of a multibyte character, in UTF-8 or in GB18030 (whose four-byte
// characters use 0x30-0x39 in their second and fourth bytes): markup, blanks, most punctuation.
bool Separates(unsigned char c) { return c < 0x30 || (c >= 0x3A && c <= 0x3F); }

// A byte 0x80-0xFF of an address stands as U+F780-U+F7FF (private use): EF 9E 80 to EF 9F BF.
constexpr unsigned char kMarkLead = 0xEF;

void AppendByteMark(std::string& out, unsigned char byte) {
  const unsigned code = 0xF700u + byte;
  out += static_cast<char>(kMarkLead);
  out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (code & 0x3F));
}

// Marks every byte above 0x7F inside each <link>...</link>.
void ProtectLinkBytes(std::string& text) {
  static const std::string_view kOpen = "<link>";
  static const std::string_view kClose = "</link>";
  size_t open = text.find(kOpen);
  if (open == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  size_t done = 0;
  while (open != std::string::npos) {
    const size_t start = open + kOpen.size();
    const size_t close = text.find(kClose, start);
    const size_t end = close == std::string::npos ? text.size() : close;
    out.append(text, done, start - done);
    for (size_t i = start; i < end; ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte < 0x80) {
        out += text[i];
      } else {
        AppendByteMark(out, byte);
      }
    }
    done = end;
    open = close == std::string::npos ? std::string::npos : text.find(kOpen, close);
  }
  out.append(text, done, std::string::npos);
  text.swap(out);
}

// Text between separators that is not UTF-8: GB18030 (GBK) when it reads as that, else each
// byte that is no UTF-8 becomes U+FFFD.
void RecodeRuns(std::string& text, ChannelTreeTextRepairs& repairs) {
  if (IsValidUtf8(text)) return;
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = pos;
    while (end < text.size() && !Separates(static_cast<unsigned char>(text[end])))
      ++end;
    const std::string_view run(text.data() + pos, end - pos);
    std::string utf8;
    if (IsValidUtf8(run)) {
      out.append(run);
    } else if (TryAnsiToUtf8(run, utf8)) {
      out += utf8;
      repairs.recoded = true;
    } else {
      std::string replaced(run);
      ReplaceInvalidUtf8(replaced);
      out += replaced;
      repairs.unreadableBytes = true;
    }
    // The separators themselves.
    for (pos = end; pos < text.size() && Separates(static_cast<unsigned char>(text[pos])); ++pos)
      out += text[pos];
  }
  text.swap(out);
}

size_t SkipQuoted(const std::string& text, size_t at) {
  const size_t close = text.find(text[at], at + 1);
  return close == std::string::npos ? text.size() : close + 1;
}

// Before the root element: a DOCTYPE with an internal subset is blanked whole (TinyXML stops at
// the subset; nothing in it is ever expanded).
void BlankDoctypeSubset(std::string& text, ChannelTreeTextRepairs& repairs) {
  for (size_t at = text.find('<'); at != std::string::npos && at + 1 < text.size();
       at = text.find('<', at + 1)) {
    if (text.compare(at, 4, "<!--") == 0) {
      at = text.find("-->", at + 4);
      if (at == std::string::npos) return;
      continue;
    }
    if (text.compare(at, 9, "<!DOCTYPE") != 0) {
      if (text[at + 1] == '?') continue;
      return;  // the root element
    }
    size_t p = at + 9;
    bool subset = false;
    while (p < text.size() && text[p] != '>') {
      if (text[p] == '"' || text[p] == '\'') {
        p = SkipQuoted(text, p);
      } else if (text[p] == '[') {
        subset = true;
        for (++p; p < text.size() && text[p] != ']';)
          p = text[p] == '"' || text[p] == '\'' ? SkipQuoted(text, p) : p + 1;
        if (p < text.size()) ++p;
      } else {
        ++p;
      }
    }
    if (!subset) return;
    const size_t end = std::min(p + 1, text.size());
    std::fill(text.begin() + static_cast<long>(at), text.begin() + static_cast<long>(end), ' ');
    repairs.doctypeSubset = true;
    return;
  }
}

}  // namespace

ChannelTreeTextRepairs RepairChannelTreeText(std::string& text) {
  ChannelTreeTextRepairs repairs;
  const size_t before = text.size();
  text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
  repairs.nulBytes = text.size() != before;
  ProtectLinkBytes(text);
  RecodeRuns(text, repairs);
  BlankDoctypeSubset(text, repairs);
  const size_t deep = FirstTooDeep(text);
  if (deep != std::string::npos) {
    text.resize(deep);
    repairs.tooDeep = true;
  }
  return repairs;
}

std::string RestoreLinkBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead == kMarkLead && i + 2 < text.size()) {
      const auto second = static_cast<unsigned char>(text[i + 1]);
      const auto third = static_cast<unsigned char>(text[i + 2]);
      if (second == 0x9E || second == 0x9F) {
        out += static_cast<char>(((second & 0x01) << 6 | (third & 0x3F)) + 0x80);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}
