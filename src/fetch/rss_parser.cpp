// CRssDoc::Parse: RSS 2.0 text into a channel document, on TinyXML.
//
// The parser is lenient: it walks only the elements it knows, by exact name, takes from each
// only a leading text node, and refuses a text only when it is not well-formed XML or lacks the
// rss / channel skeleton.
//
// Text. The feed is decoded to UTF-8 as feed_encoding.h decides, repaired as feed_repair.h
// says, parsed by TinyXML in its UTF-8 mode (the only one in which it decodes character
// references whole) and every text taken is converted to the code page; a feed in the code
// page comes back byte for byte.

#include <cstring>
#include <ctime>
#include <string_view>

#include <tinyxml.h>

#include "fetch/element_markup.h"
#include "fetch/feed_encoding.h"
#include "fetch/feed_repair.h"
#include "fetch/item_time.h"
#include "platform/charset_label.h"
#include "platform/code_page.h"
#include "platform/text.h"
#include "store/rss_doc.h"
#include "store/store_texts.h"
#include "store/xml_nesting.h"

namespace {

// TinyXML may step a few bytes past the terminating NUL on a truncated multibyte character or an
// unterminated text; zeros after the end keep those reads inside the buffer.
constexpr size_t kPadding = 16;

// Which element fills which header slot.
struct HeaderSlot {
  const char* element;
  std::string RssChannelInfo::*field;
};

// Children of <channel>. <category> writes webMaster's slot: the later of the two wins.
constexpr HeaderSlot kHeaderSlots[] = {
    {"title", &RssChannelInfo::m_strTitle},
    {"link", &RssChannelInfo::m_strLink},
    {"description", &RssChannelInfo::m_strDescription},
    {"copyright", &RssChannelInfo::m_strCopyright},
    {"generator", &RssChannelInfo::m_strGenerator},
    {"webMaster", &RssChannelInfo::m_strWebMaster},
    {"category", &RssChannelInfo::m_strWebMaster},
    {"language", &RssChannelInfo::m_strLanguage},
    {"lastBuildDate", &RssChannelInfo::m_strLastBuildDate},
    {"ttl", &RssChannelInfo::m_strTtl},
};

// Children of <channel>'s <image>.
constexpr HeaderSlot kImageSlots[] = {
    {"title", &RssChannelInfo::m_strImageTitle},
    {"link", &RssChannelInfo::m_strImageLink},
    {"url", &RssChannelInfo::m_strImageUrl},
    {"description", &RssChannelInfo::m_strImageDescription},
    {"width", &RssChannelInfo::m_strImageWidth},
    {"height", &RssChannelInfo::m_strImageHeight},
};

// Reads the elements of a parsed feed into a document.
class FeedReader {
 public:
  // `markup`, when given, finds the content of a description that holds elements.
  FeedReader(CRssDoc& doc, const FeedRepairs& repairs, ElementMarkup* markup,
             std::string undatedTime)
      : doc_(doc), repairs_(repairs), markup_(markup), undatedTime_(std::move(undatedTime)) {}

  void ReadChannel(const TiXmlElement* first) {
    for (const TiXmlElement* e = first; e; e = e->NextSiblingElement()) {
      const std::string& name = e->ValueStr();
      if (name == "item") {
        if (doc_.GetItemCount() >= doc_.m_nMaxItems) return;  // nothing after it is read
        doc_.m_items.push_back(ReadItem(e));
      } else if (name == "image") {
        ReadSlots(e->FirstChildElement(), kImageSlots);
      } else if (name == "description") {
        doc_.m_info.m_strDescription = Description(e);
      } else {
        ReadSlot(e, kHeaderSlots);
      }
    }
  }

 private:
  // The element's text: its first child node when that is a text node, else empty.
  std::string Text(const TiXmlElement* e) const {
    const TiXmlNode* first = e->FirstChild();
    const TiXmlText* text = first ? first->ToText() : nullptr;
    if (!text) return std::string();
    return CodePageText(text->ValueStr());
  }

  std::string CodePageText(const std::string& utf8) const {
    if (!repairs_.bareAmpersands || utf8.find(kBareAmpersand) == std::string::npos) {
      return Utf8ToCodePage(utf8);
    }
    std::string text(utf8);
    for (char& c : text) {
      if (c == kBareAmpersand) c = '&';
    }
    return Utf8ToCodePage(text);
  }

  // A description that holds elements is its whole content, as markup, its blanks condensed
  // as in any text; else its text as any element's.
  std::string Description(const TiXmlElement* e) const {
    std::string_view content;
    if (!markup_ || !e->FirstChildElement() || !markup_->Content(*e, content)) return Text(e);
    std::string condensed;
    bool blank = false;
    for (const char c : content) {
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        blank = !condensed.empty();
        continue;
      }
      if (blank) condensed += ' ';
      blank = false;
      if (c == kBareAmpersand) {
        condensed += "&amp;";
      } else {
        condensed += c;
      }
    }
    return Utf8ToCodePage(condensed);
  }

  // The link as readings that dropped a bare '&' gave it; empty when it is the same.
  std::string LegacyLink(const TiXmlElement* e) const {
    const TiXmlNode* first = e->FirstChild();
    const TiXmlText* text = first ? first->ToText() : nullptr;
    if (!repairs_.bareAmpersands || !text ||
        text->ValueStr().find(kBareAmpersand) == std::string::npos) {
      return std::string();
    }
    std::string utf8;
    for (const char c : text->ValueStr()) {
      if (c != kBareAmpersand) utf8 += c;
    }
    return Trim(Utf8ToCodePage(utf8));
  }

  // Writes the element's text into the header slot its name names in `slots`, if any.
  template <size_t N>
  void ReadSlot(const TiXmlElement* e, const HeaderSlot (&slots)[N]) {
    for (const HeaderSlot& slot : slots) {
      if (e->ValueStr() == slot.element) {
        doc_.m_info.*slot.field = Text(e);
        return;
      }
    }
  }

  template <size_t N>
  void ReadSlots(const TiXmlElement* first, const HeaderSlot (&slots)[N]) {
    for (const TiXmlElement* e = first; e; e = e->NextSiblingElement())
      ReadSlot(e, slots);
  }

  RssItem ReadItem(const TiXmlElement* element) const {
    RssItem item;
    bool dated = false;
    for (const TiXmlElement* e = element->FirstChildElement(); e; e = e->NextSiblingElement()) {
      const std::string& name = e->ValueStr();
      if (name == "title") {
        item.m_strTitle = StripFontTag(Text(e));
      } else if (name == "description") {
        item.m_strDescription = Description(e);
      } else if (name == "link") {
        item.m_strLink = Trim(Text(e));
        item.m_nLinkHash = LinkHash(item.m_strLink);
        item.m_strLegacyLink = LegacyLink(e);
      } else if (name == "author") {
        item.m_strAuthor = Text(e);
      } else if (name == "category") {
        item.m_strCategory = Text(e);
      } else if (name == "comments") {
        item.m_strComments = Text(e);
      } else if (name == "pubDate") {
        item.m_strPubDate = Text(e);
        dated = true;
      } else if (name == "subject") {
        item.m_strSubject = Text(e);
      }
    }
    if (!dated) item.m_strPubDate = undatedTime_;
    return item;
  }

  // A title sent with its own markup, wrapped whole in one font tag, keeps only what the tag
  // encloses.
  static std::string StripFontTag(const std::string& title) {
    if (!StartsWithNoCase(title, "<font") || !EndsWithNoCase(title, "</font>")) return title;
    const size_t open = title.find('>');
    const size_t close = title.rfind('<');
    if (open == std::string::npos || close == std::string::npos || open >= close) {
      return std::string();
    }
    return title.substr(open + 1, close - open - 1);
  }

  CRssDoc& doc_;
  const FeedRepairs repairs_;
  ElementMarkup* markup_;
  const std::string undatedTime_;
};

}  // namespace

std::string CRssDoc::Parse(const std::string& text) { return Parse(text, std::string()); }

std::string CRssDoc::Parse(const std::string& text, const std::string& contentType) {
  std::string copy;
  copy.reserve(text.size() + kPadding);  // room for the padding: the copy is never moved again
  copy.assign(text);
  return Parse(std::move(copy), contentType);
}

std::string CRssDoc::Parse(std::string&& text) { return Parse(std::move(text), std::string()); }

std::string CRssDoc::Parse(std::string&& text, const std::string& contentType) {
  const FeedEncoding encoding =
      DecideFeedEncoding(text, ContentTypeCharset(contentType), m_strEncoding);
  std::string source = DecodeFeed(std::move(text), encoding);
  const FeedRepairs repairs = RepairFeedText(source);
  if (!XmlDepthWithin(source)) return store_texts::NotRss();

  source.append(kPadding, '\0');
  TiXmlDocument doc;
  // No row and column bookkeeping (it costs a tenth), unless a description's markup is to be
  // found by them.
  doc.SetTabSize(repairs.markupDescriptions ? 1 : 0);
  doc.Parse(source.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (doc.Error()) return store_texts::NotRss();
  if (!repairs.markupDescriptions) std::string().swap(source);  // the model holds every text

  const TiXmlElement* rss = doc.FirstChildElement("rss");
  const TiXmlElement* channel = rss ? rss->FirstChildElement("channel") : nullptr;
  const TiXmlElement* first = channel ? channel->FirstChildElement() : nullptr;
  if (!first) return store_texts::NotRss();

  ElementMarkup markup(std::string_view(source).substr(0, source.size() - kPadding));
  FeedReader(*this, repairs, repairs.markupDescriptions ? &markup : nullptr,
             FormatParseTime(std::time(nullptr)))
      .ReadChannel(first);
  return std::string();
}
