#include "feed_repair.h"

#include <cstring>
#include <string_view>

#include "fetch/html_entities.h"

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

size_t EncodeUtf8(unsigned long cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// The first `what` at or after `from`, or the text's size.
size_t Search(std::string_view text, std::string_view what, size_t from) {
  const void* at = memmem(text.data() + from, text.size() - from, what.data(), what.size());
  return at ? static_cast<size_t>(static_cast<const char*>(at) - text.data()) : text.size();
}

bool IsNameEnd(char c) {
  return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Walks the text once, copying it down over what the repairs leave out.
class Repairer {
 public:
  explicit Repairer(std::string& text) : text_(text), b_(text.data()), n_(text.size()) {}

  FeedRepairs Run() {
    Prolog();
    // Only '&' and the "<!" that may hide one (CDATA sections, comments) are looked at: a walk
    // over every '<' would cost more than the whole repair.
    size_t hiddenEnd = 0;  // the end of the last section or comment passed
    size_t bang = FindText("<!", 0);
    for (size_t amp = Find('&', 0); amp < n_; amp = Find('&', amp)) {
      while (bang < amp) {
        hiddenEnd = HiddenEnd(bang);
        bang = FindText("<!", hiddenEnd > bang ? hiddenEnd : bang + 2);
      }
      if (amp < hiddenEnd) {
        amp = hiddenEnd;
        continue;
      }
      amp = Ampersand(amp);
    }
    Emit(n_);
    text_.resize(w_);
    repairs_.markupDescriptions = HasMarkupDescription(std::string_view(text_));
    return repairs_;
  }

 private:
  size_t Find(char c, size_t from) const {
    if (from >= n_) return n_;
    const void* at = std::memchr(b_ + from, c, n_ - from);
    return at ? static_cast<size_t>(static_cast<const char*>(at) - b_) : n_;
  }

  size_t FindText(std::string_view what, size_t from) const {
    if (from >= n_) return n_;
    const size_t at = std::string_view(b_, n_).find(what, from);
    return at == std::string_view::npos ? n_ : at;
  }

  bool At(size_t pos, std::string_view what) const {
    return std::string_view(b_ + pos, n_ - pos).compare(0, what.size(), what) == 0;
  }

  // Copies the text from where the last repair ended up to `upto`.
  void Emit(size_t upto) {
    if (w_ != done_) std::memmove(b_ + w_, b_ + done_, upto - done_);
    w_ += upto - done_;
    done_ = upto;
  }

  // Writes `with` instead of the text from `from` to `to` (no shorter than `with`).
  void Replace(size_t from, size_t to, const char* with, size_t length) {
    Emit(from);
    std::memmove(b_ + w_, with, length);
    w_ += length;
    done_ = to;
  }

  // At an '&'; gives where to go on.
  size_t Ampersand(size_t at) {
    size_t p = at + 1;
    if (p < n_ && b_[p] == '#') return CharacterReference(at);
    for (std::string_view known : {"lt;", "gt;", "amp;", "quot;", "apos;"}) {
      if (At(p, known)) return p + known.size();
    }
    while (p < n_ && p - at <= 32 && (IsAsciiLetter(b_[p]) || (p > at + 1 && IsDigit(b_[p]))))
      ++p;
    if (p > at + 1 && p < n_ && b_[p] == ';') {
      const std::string_view name(b_ + at + 1, p - at - 1);
      const int cp = HtmlEntityCodePoint(name);
      if (cp >= 0) {
        char bytes[4];
        Replace(at, p + 1, bytes, EncodeUtf8(static_cast<unsigned long>(cp), bytes));
        return p + 1;
      }
    }
    return Bare(at);
  }

  size_t Bare(size_t at) {
    Replace(at, at + 1, &kBareAmpersand, 1);
    repairs_.bareAmpersands = true;
    return at + 1;
  }

  size_t CharacterReference(size_t at) {
    size_t p = at + 2;
    const bool hex = p < n_ && (b_[p] == 'x' || b_[p] == 'X');
    if (hex) ++p;
    const size_t digits = p;
    unsigned long value = 0;
    for (; p < n_; ++p) {
      const int d = hex ? HexValue(b_[p]) : (IsDigit(b_[p]) ? b_[p] - '0' : -1);
      if (d < 0) break;
      value = value > 0x10FFFF ? value : value * (hex ? 16 : 10) + static_cast<unsigned long>(d);
    }
    if (p == digits || p >= n_ || b_[p] != ';') return Bare(at);
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      Replace(at, p + 1, "\xEF\xBF\xBD", 3);
    } else if (hex && b_[at + 2] == 'X') {
      Replace(at + 2, at + 3, "x", 1);
    }
    return p + 1;
  }

  // The end of the CDATA section or comment that starts at `at`, or `at` for other markup.
  size_t HiddenEnd(size_t at) const {
    if (At(at, "<!--")) return FindText("-->", at + 4);
    if (At(at, "<![CDATA[")) return FindText("]]>", at + 9);
    return at;
  }

  // Before the root element: blanks the DOCTYPE's internal subset.
  void Prolog() {
    for (size_t at = Find('<', 0); at + 1 < n_; at = Find('<', at + 1)) {
      if (At(at, "<!DOCTYPE")) {
        Doctype(at + 9);
        return;
      }
      if (b_[at + 1] != '?' && b_[at + 1] != '!') return;  // the root element
      at = HiddenEnd(at);
    }
  }

  // Whether some <description> holds an element (a CDATA section or a comment is none).
  static bool HasMarkupDescription(std::string_view text) {
    for (size_t at = Search(text, "<description", 0); at < text.size();
         at = Search(text, "<description", at + 12)) {
      if (at + 12 >= text.size() || !IsNameEnd(text[at + 12])) continue;
      const size_t close = text.find('>', at + 12);
      if (close == std::string_view::npos) return false;
      if (text[close - 1] == '/') continue;
      for (size_t lt = text.find('<', close); lt != std::string_view::npos;
           lt = text.find('<', lt)) {
        if (text.compare(lt, 9, "<![CDATA[") == 0) {
          lt = text.find("]]>", lt + 9);
        } else if (text.compare(lt, 4, "<!--") == 0) {
          lt = text.find("-->", lt + 4);
        } else {
          if (text.compare(lt, 13, "</description") != 0) return true;
          break;
        }
        if (lt == std::string_view::npos) return false;
      }
    }
    return false;
  }

  // Blanks an internal subset: from its '[' to its ']', skipping quoted text and comments.
  size_t Doctype(size_t p) {
    for (; p < n_ && b_[p] != '>' && b_[p] != '['; ++p) {
      if (b_[p] == '"' || b_[p] == '\'') p = Find(b_[p], p + 1);
    }
    if (p >= n_ || b_[p] != '[') return p < n_ ? p : n_;
    const size_t open = p;
    for (++p; p < n_ && b_[p] != ']'; ++p) {
      if (b_[p] == '"' || b_[p] == '\'') {
        p = Find(b_[p], p + 1);
      } else if (At(p, "<!--")) {
        p = FindText("-->", p + 4);
      }
    }
    const size_t end = p < n_ ? p + 1 : n_;
    p = end;
    std::memset(b_ + open, ' ', end - open);
    return end;
  }

  std::string& text_;
  char* b_;
  size_t n_;
  size_t w_ = 0;     // the repaired text ends here
  size_t done_ = 0;  // the text before this is repaired
  FeedRepairs repairs_;
};

}  // namespace

FeedRepairs RepairFeedText(std::string& utf8) { return Repairer(utf8).Run(); }
