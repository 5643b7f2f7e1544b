#include "shell/item_page.h"

#include <cstdio>

#include "fetch/html_text.h"
#include "platform/code_page.h"
#include "platform/text.h"

namespace {

// What the template's words stand for, as the page takes them.
struct PageValues {
  std::string title;        // text
  std::string description;  // HTML
  std::string link;         // an attribute value
  std::string time;         // text
  std::string author;       // text
  std::string comments;     // the comments block, or empty
};

// A title or name as the page shows it: text, with no bidirectional control to reorder it.
std::string PageText(const std::string& text) { return EscapeHtml(WithoutBidiControls(text)); }

bool IsWebAddress(const std::string& address) {
  return StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://");
}

bool HasPicture(const std::string& html) {
  return FindText(AsciiToLower(html), "<img") != std::string::npos;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The last part of an address's path, percent-decoded when that gives UTF-8 ("ep3.mp3").
std::string FileNameOf(const std::string& url) {
  std::string path = url.substr(0, url.find_first_of("?#"));
  while (!path.empty() && path.back() == '/')
    path.pop_back();
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string decoded;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '%' && i + 2 < name.size() && HexValue(name[i + 1]) >= 0 &&
        HexValue(name[i + 2]) >= 0) {
      decoded += static_cast<char>(HexValue(name[i + 1]) * 16 + HexValue(name[i + 2]));
      i += 2;
    } else {
      decoded += name[i];
    }
  }
  if (decoded != name && IsValidUtf8(decoded)) name = Utf8ToCodePage(decoded);
  return name.empty() ? url : name;
}

// "音频" for audio/*, and so on; other types as the feed gave them.
std::string KindOf(const std::string& type) {
  const std::string lower = AsciiToLower(Trim(type));
  if (lower.rfind("audio/", 0) == 0) return Utf8ToCodePage("音频");
  if (lower.rfind("video/", 0) == 0) return Utf8ToCodePage("视频");
  if (lower.rfind("image/", 0) == 0) return Utf8ToCodePage("图片");
  if (lower == "application/pdf") return Utf8ToCodePage("PDF 文档");
  return Trim(type);
}

// "12.3 MB", "800 KB", "512 字节"; empty for an unknown length.
std::string SizeText(int64_t bytes) {
  if (bytes <= 0) return std::string();
  static const char* const kUnits[] = {"KB", "MB", "GB", "TB"};
  if (bytes < 1024) return std::to_string(bytes) + Utf8ToCodePage(" 字节");
  double size = static_cast<double>(bytes);
  int unit = -1;
  while (size >= 1024.0 && unit < 3) {
    size /= 1024.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof(text), unit == 0 ? "%.0f %s" : "%.1f %s", size, kUnits[unit]);
  return text;
}

// "附件：<a …>ep3.mp3</a>（音频，12.3 MB）", opened outside the reader (a new window).
std::string EnclosureLine(const RssEnclosure& enclosure) {
  std::string line = Utf8ToCodePage("<p class=\"a01\">附件：<a href=\"") +
                     EscapeHtml(enclosure.strUrl) + "\" target=\"_blank\">" +
                     PageText(FileNameOf(enclosure.strUrl)) + "</a>";
  const std::string kind = KindOf(enclosure.strType);
  const std::string size = SizeText(enclosure.nLength);
  if (!kind.empty() || !size.empty()) {
    std::string about = kind;
    if (!kind.empty() && !size.empty()) about += Utf8ToCodePage("，");
    about += size;
    line += Utf8ToCodePage("（") + EscapeHtml(about) + Utf8ToCodePage("）");
  }
  return line + "</p>";
}

// The text, with the item's picture before it when the text has none, and its enclosures
// after it.
std::string DescriptionOf(const RssItem& item) {
  std::string html;
  if (!item.m_strThumbnail.empty() && !HasPicture(item.m_strDescription))
    html += "<p><img src=\"" + EscapeHtml(item.m_strThumbnail) + "\" alt=\"\"></p>";
  html += item.m_strDescription;
  for (const RssEnclosure& enclosure : item.m_enclosures)
    html += EnclosureLine(enclosure);
  return html;
}

// The template's word starting at `pos`, and the value it stands for; null when none does.
const std::string* ValueAt(const std::string& page, size_t pos, const PageValues& values,
                           size_t& length) {
  struct Word {
    const char* word;
    const std::string PageValues::*value;
  };
  static const Word kWords[] = {
      {"TITLE", &PageValues::title},   {"DESCRIPTION", &PageValues::description},
      {"LINK", &PageValues::link},     {"TIME", &PageValues::time},
      {"AUTHOR", &PageValues::author}, {"COMMENTS", &PageValues::comments},
  };
  for (const Word& w : kWords) {
    const size_t n = std::char_traits<char>::length(w.word);
    if (page.compare(pos, n, w.word) == 0) {
      length = n;
      return &(values.*w.value);
    }
  }
  return nullptr;
}

// The template with each of its own words replaced once, in one pass: what goes in is never
// looked at again, so a title that says "TIME" keeps the word.
std::string Fill(const std::string& page, const PageValues& values) {
  std::string out;
  out.reserve(page.size() + values.description.size() + 512);
  for (size_t pos = 0; pos < page.size();) {
    size_t length = 0;
    if (const std::string* value = ValueAt(page, pos, values, length)) {
      out += *value;
      pos += length;
    } else {
      const size_t n = CharLengthAt(page, pos);
      out.append(page, pos, n);
      pos += n;
    }
  }
  return out;
}

}  // namespace

const std::string& ItemPageTemplate() {
  // Seven pieces with nothing between them; the charset label stays gb2312, which browsers
  // read with the GB18030 decoder, so every code-page character shows.
  // One piece a line.
  // clang-format off
  static const std::string page = Utf8ToAnsi(
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"><title>TITLE</title>"
      "<style type=\"text/css\">body,td,p,li,select,input {font-size:12px}.f16 {font-size: 16px;color: 144CA8;font-weight: bold;line-height: 28px;}.a01 {font-size: 12px;color: 909090;}.f14 {font-size: 14px;line-height: 18px;}</style></head>"
      "<body bgcolor=\"EFF3F7\" leftmargin=0 topmargin=0 marginwidth=0 marginheight=0><center><table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"10\"><tr><td>"
      "<p><span class=\"f16\">TITLE<br></span> <span class=\"a01\"> 　TIME AUTHOR</span><br>"
      "<span class=\"a01\">----------------------------------------------------------------------------<br></span>"
      "<span class=\"f14\" id=zoom>DESCRIPTION</span></p>"
      "<p>【<a href=\"LINK\">详细内容</a>】COMMENTS</p></td></tr></table></center></body></html>",
      true);
  // clang-format on
  return page;
}

const std::string& CommentsBlock() {
  static const std::string block = Utf8ToAnsi("【<a href=\"COMMENTS\">评论</a>】", true);
  return block;
}

std::string RenderItemPage(const RssItem& item, const std::string& time,
                           const std::string& channelAddress) {
  PageValues values;
  values.title = PageText(item.m_strTitle);
  values.description = DescriptionOf(item);
  values.link = EscapeHtml(item.m_strLink);
  values.time = EscapeHtml(time);
  values.author = PageText(item.m_strAuthor);
  if (!item.m_strComments.empty()) {
    PageValues comments;
    comments.comments = EscapeHtml(item.m_strComments);
    values.comments = Fill(CommentsBlock(), comments);
  }
  std::string page = Fill(ItemPageTemplate(), values);
  if (item.m_strLink.empty()) {
    // No page of its own: an empty link would lead to the page's base, the feed itself.
    static const std::string noLink = Utf8ToCodePage("【<a href=\"\">详细内容</a>】");
    const size_t at = page.rfind(noLink);
    if (at != std::string::npos) page.erase(at, noLink.size());
  }

  // Relative pictures and links of the text belong to the feed, not to the page's own file.
  const std::string& base = item.m_strBase.empty() ? channelAddress : item.m_strBase;
  if (IsWebAddress(base)) {
    const size_t head = page.find("<head>");
    if (head != std::string::npos)
      page.insert(head + 6, "<base href=\"" + EscapeHtml(base) + "\">");
  }
  return page;
}
