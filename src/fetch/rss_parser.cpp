// CRssDoc::Parse: RSS 2.0 text into a channel document, on TinyXML; Atom 1.0 and RSS 1.0 feeds
// are read by atom_reader.h and rdf_reader.h into the same document.
//
// The parser is lenient: it walks only the elements it knows, by exact name, takes from each
// only a leading text node, and refuses a text only when it is not well-formed XML or lacks the
// rss / channel skeleton (or an Atom feed's, or RSS 1.0's).
//
// Text. The feed is decoded to UTF-8 as feed_encoding.h decides, repaired as feed_repair.h
// says, parsed by TinyXML in its UTF-8 mode (the only one in which it decodes character
// references whole) and every text taken is converted to the code page; a feed in the code
// page comes back byte for byte.

#include <cstring>
#include <ctime>
#include <string_view>

#include <tinyxml.h>

#include "fetch/atom_reader.h"
#include "fetch/element_markup.h"
#include "fetch/feed_encoding.h"
#include "fetch/feed_repair.h"
#include "fetch/feed_text_reader.h"
#include "fetch/item_time.h"
#include "fetch/rdf_reader.h"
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

// Reads the elements of a parsed RSS 2.0 feed into a document.
class FeedReader {
 public:
  FeedReader(CRssDoc& doc, const FeedTextReader& text, std::string undatedTime)
      : doc_(doc), text_(text), undatedTime_(std::move(undatedTime)) {}

  void ReadChannel(const TiXmlElement* first) {
    for (const TiXmlElement* e = first; e; e = e->NextSiblingElement()) {
      const std::string& name = e->ValueStr();
      if (name == "item") {
        if (doc_.GetItemCount() >= doc_.m_nMaxItems) return;  // nothing after it is read
        doc_.m_items.push_back(ReadItem(e));
      } else if (name == "image") {
        ReadSlots(e->FirstChildElement(), kImageSlots);
      } else if (name == "description") {
        doc_.m_info.m_strDescription = text_.Description(e);
      } else {
        ReadSlot(e, kHeaderSlots);
      }
    }
  }

 private:
  std::string Text(const TiXmlElement* e) const { return text_.Text(e); }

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
        item.m_strDescription = text_.Description(e);
      } else if (name == "link") {
        item.m_strLink = Trim(Text(e));
        item.m_nLinkHash = LinkHash(item.m_strLink);
        item.m_strLegacyLink = text_.LegacyLink(e);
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
  const FeedTextReader& text_;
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

  // An Atom feed's XHTML content is taken as markup, found by rows and columns too.
  const bool keepSource = repairs.markupDescriptions || source.find("xhtml") != std::string::npos;
  source.append(kPadding, '\0');
  TiXmlDocument doc;
  // No row and column bookkeeping (it costs a tenth), unless some markup is to be found by them.
  doc.SetTabSize(keepSource ? 1 : 0);
  doc.Parse(source.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (doc.Error()) return store_texts::NotRss();
  if (!keepSource) std::string().swap(source);  // the model holds every text

  ElementMarkup markup(std::string_view(source).substr(0, source.size() - kPadding));
  const std::string undatedTime = FormatParseTime(std::time(nullptr));
  if (const TiXmlElement* rss = doc.FirstChildElement("rss")) {
    const TiXmlElement* channel = rss->FirstChildElement("channel");
    const TiXmlElement* first = channel ? channel->FirstChildElement() : nullptr;
    if (!first) return store_texts::NotRss();
    const FeedTextReader reader(repairs, repairs.markupDescriptions ? &markup : nullptr);
    FeedReader(*this, reader, undatedTime).ReadChannel(first);
    return std::string();
  }
  const TiXmlElement* root = doc.FirstChildElement();
  const FeedTextReader reader(repairs, keepSource ? &markup : nullptr);
  if (root && IsAtomFeed(*root) && root->FirstChildElement()) {
    ReadAtomFeed(*root, reader, undatedTime, *this);
    return std::string();
  }
  if (root && IsRdfFeed(*root)) {
    ReadRdfFeed(*root, reader, undatedTime, *this);
    return std::string();
  }
  return store_texts::NotRss();
}
