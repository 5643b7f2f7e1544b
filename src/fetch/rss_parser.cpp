// CRssDoc::Parse: RSS 2.0 text into a channel document, on TinyXML.
//
// The parser is lenient: it walks only the elements it knows, by exact name, takes from each
// only a leading text node, and refuses a text only when it is not well-formed XML or lacks the
// rss / channel skeleton.
//
// Encodings. A feed is taken as UTF-8 unless its XML declaration, the document's first node,
// names an encoding that does not begin with "utf-8" (any case); such a feed is code-page text.
// TinyXML decodes character references correctly only in its UTF-8 mode, so a code-page feed
// is converted to UTF-8 before it is parsed and each text is converted back afterwards (valid
// GBK bytes come back identical). A feed that is not valid code-page text is parsed as it is.

#include <cstring>
#include <ctime>
#include <string_view>

#include <tinyxml.h>

#include "fetch/item_time.h"
#include "platform/code_page.h"
#include "platform/text.h"
#include "store/rss_doc.h"
#include "store/store_texts.h"
#include "store/xml_nesting.h"

namespace {

// TinyXML may step a few bytes past the terminating NUL on a truncated multibyte character or an
// unterminated text; zeros after the end keep those reads inside the buffer.
constexpr size_t kPadding = 16;

bool IsUtf8EncodingName(const char* encoding) { return StartsWithNoCase(encoding, "utf-8"); }

// The decision as the parsed document states it.
bool DocumentIsUtf8(const TiXmlDocument& doc) {
  const TiXmlNode* first = doc.FirstChild();
  const TiXmlDeclaration* declaration = first ? first->ToDeclaration() : nullptr;
  return declaration ? IsUtf8EncodingName(declaration->Encoding()) : true;
}

// The same decision read off the text before the whole of it is parsed: only the declaration is.
bool PredictIsUtf8(std::string_view text) {
  size_t pos = 0;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
  while (pos < text.size() && kBlanks.find(text[pos]) != std::string_view::npos)
    ++pos;
  const std::string_view rest = text.substr(pos);
  if (!StartsWithNoCase(rest, "<?xml")) return true;
  const size_t end = rest.find('>');
  if (end == std::string_view::npos) return true;
  const std::string declaration(rest.substr(0, end + 1));
  TiXmlDocument doc;
  doc.Parse(declaration.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
  return DocumentIsUtf8(doc);
}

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
  FeedReader(CRssDoc& doc, bool textsInUtf8, std::string undatedTime)
      : doc_(doc), textsInUtf8_(textsInUtf8), undatedTime_(std::move(undatedTime)) {}

  void ReadChannel(const TiXmlElement* first) {
    for (const TiXmlElement* e = first; e; e = e->NextSiblingElement()) {
      const std::string& name = e->ValueStr();
      if (name == "item") {
        if (doc_.GetItemCount() >= doc_.m_nMaxItems) return;  // nothing after it is read
        doc_.m_items.push_back(ReadItem(e));
      } else if (name == "image") {
        ReadSlots(e->FirstChildElement(), kImageSlots);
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
    return textsInUtf8_ ? Utf8ToAnsi(text->ValueStr(), true) : text->ValueStr();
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
        item.m_strDescription = Text(e);
      } else if (name == "link") {
        item.m_strLink = Trim(Text(e));
        item.m_nLinkHash = LinkHash(item.m_strLink);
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
  const bool textsInUtf8_;
  const std::string undatedTime_;
};

// The bytes TinyXML parses, made from the feed text as the UTF-8 decision asks.
struct ParseSource {
  std::string buffer;  // NUL-padded
  TiXmlEncoding encoding = TIXML_ENCODING_UTF8;
  bool textsInUtf8 = true;  // the texts of the parsed document are UTF-8
  bool transcoded = false;  // `buffer` is the feed converted from the code page

  // Takes the text over: a feed taken as UTF-8 is parsed in place; a code-page feed is parsed
  // converted, or as it is when it is not valid code-page text.
  static ParseSource Make(std::string&& text, bool isUtf8) {
    ParseSource source;
    if (!isUtf8 && TryAnsiToUtf8(text, source.buffer)) {
      source.transcoded = true;
      std::string().swap(text);  // assigning an empty string would keep the memory
    } else {
      source.buffer = std::move(text);
      if (!isUtf8) {
        source.encoding = TIXML_ENCODING_UNKNOWN;  // let the library decide, as it always did
        source.textsInUtf8 = false;
      }
    }
    source.buffer.append(kPadding, '\0');
    return source;
  }

  // The feed text as it was handed in (a code-page feed converts back byte for byte).
  std::string TakeOriginal() {
    buffer.resize(buffer.size() - kPadding);
    return transcoded ? Utf8ToAnsi(buffer, true) : std::move(buffer);
  }

  bool ParseInto(TiXmlDocument& doc) const {
    doc.SetTabSize(0);  // no row and column bookkeeping: nothing reads them, and it costs a tenth
    doc.Parse(buffer.c_str(), nullptr, encoding);
    return !doc.Error();
  }
};

}  // namespace

std::string CRssDoc::Parse(const std::string& text) {
  const size_t length = std::strlen(text.c_str());  // the text ends at its first NUL
  std::string copy;
  copy.reserve(length + kPadding);  // room for the padding: the copy is never moved again
  copy.assign(text, 0, length);
  return Parse(std::move(copy));
}

std::string CRssDoc::Parse(std::string&& text) {
  text.resize(std::strlen(text.c_str()));  // the text ends at its first NUL
  if (!XmlDepthWithin(text)) return store_texts::NotRss();

  bool isUtf8 = PredictIsUtf8(text);
  ParseSource source = ParseSource::Make(std::move(text), isUtf8);
  TiXmlDocument doc;
  if (!source.ParseInto(doc)) return store_texts::NotRss();
  if (DocumentIsUtf8(doc) != isUtf8) {
    // The declaration read differently in the whole document: parse again the other way.
    isUtf8 = !isUtf8;
    doc.Clear();
    source = ParseSource::Make(source.TakeOriginal(), isUtf8);
    if (!source.ParseInto(doc)) return store_texts::NotRss();
  }
  const bool textsInUtf8 = source.textsInUtf8;
  std::string().swap(source.buffer);  // the model holds its own copies of every text

  const TiXmlElement* rss = doc.FirstChildElement("rss");
  const TiXmlElement* channel = rss ? rss->FirstChildElement("channel") : nullptr;
  const TiXmlElement* first = channel ? channel->FirstChildElement() : nullptr;
  if (!first) return store_texts::NotRss();

  FeedReader(*this, textsInUtf8, FormatParseTime(std::time(nullptr))).ReadChannel(first);
  return std::string();
}
