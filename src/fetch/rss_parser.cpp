// CRssDoc::Parse: RSS 2.0 text into a channel document, on TinyXML; Atom 1.0 and RSS 1.0 feeds
// are read by atom_reader.h and rdf_reader.h into the same document.
//
// The parser is lenient: it walks only the elements it knows, by exact name, takes from each
// only a leading text node, and refuses a text only when it is not well-formed XML or lacks the
// rss / channel skeleton (or an Atom feed's, or RSS 1.0's).
//
// Items (RSS 2.0): the guid is the item's identity; content:encoded, when present, is its text
// (the description then only a teaser); links, comments and enclosures are resolved against
// xml:base, then the feed's own address; a permalink guid stands in for a missing link,
// dc:creator for a missing author and dc:date for a missing pubDate; every category is kept;
// an item without a title is titled by the start of its text.
//
// Text. The feed is decoded to UTF-8 as feed_encoding.h decides, repaired as feed_repair.h
// says, parsed by TinyXML in its UTF-8 mode (the only one in which it decodes character
// references whole) and every text taken is converted to the code page; a feed in the code
// page comes back byte for byte.

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string_view>

#include <tinyxml.h>

#include "fetch/atom_reader.h"
#include "fetch/channel_items.h"
#include "fetch/element_markup.h"
#include "fetch/feed_encoding.h"
#include "fetch/feed_repair.h"
#include "fetch/feed_text_reader.h"
#include "fetch/item_fields.h"
#include "fetch/item_texts.h"
#include "fetch/rdf_reader.h"
#include "fetch/url_resolve.h"
#include "platform/charset_label.h"
#include "platform/code_page.h"
#include "platform/text.h"
#include "store/item_time.h"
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

// Items are trimmed to the limit as they are read once a quarter of the limit more, and at least
// this many, have come; a limit this large is never trimmed before the end.
constexpr size_t kTrimSlack = 64;
constexpr size_t kTrimmingLimit = size_t{1} << 24;

// Reads the elements of a parsed RSS 2.0 feed into a document.
class FeedReader {
 public:
  FeedReader(CRssDoc& doc, const FeedRepairs& repairs, const FeedTextReader& text,
             std::string undatedTime, std::time_t fetched)
      : doc_(doc),
        repairs_(repairs),
        text_(text),
        undatedTime_(std::move(undatedTime)),
        fetched_(fetched) {}

  // `base`: the address the channel's relative references start from. Each item's elements
  // are let go once it is read, so that the tree and the items never both hold the whole feed.
  // With `byItems`, the channel is an outline whose stand-ins are parsed from the feed's text
  // one at a time; false when one of them does not parse as it stands. The first `skip` child
  // elements were read before; `done` counts the child elements read to the end.
  bool ReadChannel(TiXmlElement& channel, const std::string& base, ItemTexts* byItems, size_t skip,
                   size_t& done) {
    TiXmlElement* next = nullptr;
    done = 0;
    for (TiXmlElement* e = channel.FirstChildElement(); e; e = next, ++done) {
      next = e->NextSiblingElement();
      const std::string& name = e->ValueStr();
      if (done < skip) continue;
      if (name == "item" && byItems && byItems->IsStandIn(*e)) {
        if (!ReadStandIn(*byItems, base)) return false;
      } else if (name == "item") {
        AddItem(ReadItem(e, Base(e, base), text_));
        channel.RemoveChild(e);
      } else if (name == "image") {
        ReadSlots(e->FirstChildElement(), kImageSlots);
      } else if (name == "description") {
        doc_.m_info.m_strDescription = text_.Description(e);
      } else {
        ReadSlot(e, kHeaderSlots);
      }
    }
    return true;
  }

  // The xml:base in force inside `e`, given the one around it.
  std::string Base(const TiXmlElement* e, const std::string& outer) const {
    const std::string own = Trim(text_.Attribute(e, "xml:base"));
    return own.empty() ? outer : ResolveUrl(outer, own);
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

  std::string Resolved(const std::string& base, const std::string& reference) const {
    return reference.empty() ? reference : ResolveUrl(base, reference);
  }

  // The next stand-in's item, parsed alone from the feed's text.
  bool ReadStandIn(ItemTexts& items, const std::string& base) {
    TiXmlDocument tree;
    std::string_view itemText;
    const TiXmlElement* item = items.ParseNext(tree, itemText);
    if (!item) return false;
    ElementMarkup markup(itemText);
    const FeedTextReader reader(repairs_, repairs_.markupDescriptions ? &markup : nullptr);
    AddItem(ReadItem(item, Base(item, base), reader));
    return true;
  }

  // Items past the limit are let go as they come: the newest of the items kept so far and those
  // still to come are the newest of all.
  void AddItem(RssItem&& item) {
    doc_.m_items.push_back(std::move(item));
    const size_t limit = static_cast<size_t>(std::max(doc_.m_nMaxItems, 0));
    if (limit < kTrimmingLimit && doc_.m_items.size() >= limit + std::max(limit / 4, kTrimSlack))
      doc_.TrimToLimit(doc_.m_nMaxItems);
  }

  RssItem ReadItem(const TiXmlElement* element, const std::string& base,
                   const FeedTextReader& text) const {
    RssItem item;
    item.m_tFetched = fetched_;
    bool dated = false;
    bool authored = false;
    std::string rawLink;
    std::string droppedLink;
    std::string teaser;     // <description>
    std::string dcDate;     // dc:date, when pubDate is missing
    std::string dcCreator;  // dc:creator, when author is missing
    std::string permalink;  // a guid that is the item's address
    const TiXmlElement* content = nullptr;
    for (const TiXmlElement* e = element->FirstChildElement(); e; e = e->NextSiblingElement()) {
      const std::string& name = e->ValueStr();
      if (name == "title") {
        item.m_strTitle = StripFontTag(text.Text(e));
      } else if (name == "description") {
        teaser = text.Description(e);
      } else if (name == "content:encoded") {
        content = e;
      } else if (name == "link") {
        rawLink = Trim(text.Text(e));
        droppedLink = text.LegacyLink(e);
      } else if (name == "guid") {
        item.m_strGuid = Trim(text.Text(e));
        const char* permanent = e->Attribute("isPermaLink");
        permalink = permanent && Trim(permanent) == "false" ? std::string() : item.m_strGuid;
      } else if (name == "author") {
        item.m_strAuthor = text.Text(e);
        authored = true;
      } else if (name == "dc:creator") {
        if (dcCreator.empty()) dcCreator = text.Text(e);
      } else if (name == "category" || name == "dc:subject") {
        AddCategory(item.m_strCategory, text.Text(e));
      } else if (name == "comments") {
        item.m_strComments = Resolved(base, Trim(text.Text(e)));
      } else if (name == "pubDate") {
        item.m_strPubDate = text.Text(e);
        dated = true;
      } else if (name == "dc:date") {
        if (dcDate.empty()) dcDate = text.Text(e);
      } else if (name == "subject") {
        item.m_strSubject = text.Text(e);
      } else if (name == "enclosure") {
        RssEnclosure enclosure;
        enclosure.strUrl = Resolved(base, Trim(text.Attribute(e, "url")));
        enclosure.strType = Trim(text.Attribute(e, "type"));
        enclosure.nLength = ParseLength(text.Attribute(e, "length"));
        AddEnclosure(item, std::move(enclosure));
      } else {
        ReadMediaElement(e, text, base, item);
      }
    }
    if (!authored) item.m_strAuthor = dcCreator;
    if (!dated && !dcDate.empty()) {
      item.m_strPubDate = dcDate;
      dated = true;
    }
    if (!dated) {
      item.m_strPubDate = undatedTime_;
      item.m_bUndated = true;
    }
    // The whole text when the feed gives it, else the teaser.
    std::string full;
    if (content) full = text.Description(content);
    item.m_strDescription = full.empty() ? teaser : full;
    item.m_strLink = Resolved(base, rawLink);
    if (item.m_strLink.empty() && IsWebAddress(permalink)) item.m_strLink = permalink;
    item.m_nLinkHash = LinkHash(item.m_strLink);
    if (base != doc_.m_strUrl) item.m_strBase = base;
    const std::string feedTitle = item.m_strTitle;
    TitleFromDescription(item);
    NoteLegacyKeys(item, rawLink, droppedLink, feedTitle, teaser);
    return item;
  }

  static bool IsWebAddress(const std::string& address) {
    return StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://");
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
  const FeedRepairs& repairs_;
  const FeedTextReader& text_;
  const std::string undatedTime_;
  const std::time_t fetched_;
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

namespace {

// What every reading of one feed's text shares.
struct ParseInput {
  std::string& source;  // UTF-8, repaired, padded
  const FeedRepairs& repairs;
  int tabSize;
  std::time_t now;
  const std::string& undatedTime;
};

std::string_view Unpadded(const std::string& padded) {
  return std::string_view(padded).substr(0, padded.size() - kPadding);
}

enum class ByItems { kRead, kNotRead, kRefused };

// Reads an RSS 2.0 feed into `doc` one item at a time: its outline (the text without its
// items) as one tree, then each item as a tree of its own. kNotRead, with `doc` as it was, when
// the feed is not shaped for it or a step reads differently from one tree of the whole text;
// kRefused when one tree of it would not parse.
ByItems ParseByItems(const ParseInput& in, CRssDoc& doc) {
  ChannelItems found;
  if (!FindChannelItems(Unpadded(in.source), found)) return ByItems::kNotRead;
  std::string outline = std::move(found.outline);
  outline.append(kPadding, '\0');
  TiXmlDocument tree;
  tree.SetTabSize(in.tabSize);
  tree.Parse(outline.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (tree.Error()) return ByItems::kNotRead;
  TiXmlElement* rss = tree.FirstChildElement("rss");
  TiXmlElement* channel = rss ? rss->FirstChildElement("channel") : nullptr;
  ItemTexts items(in.source, found, in.tabSize);
  if (!channel || !items.StandInsInPlace(*channel)) return ByItems::kNotRead;

  CRssDoc read;  // taken over only once every item has parsed
  read.m_strUrl = doc.m_strUrl;
  read.m_info = doc.m_info;
  read.m_nMaxItems = doc.m_nMaxItems;
  ElementMarkup markup(Unpadded(outline));
  const FeedTextReader reader(in.repairs, in.repairs.markupDescriptions ? &markup : nullptr);
  FeedReader feed(read, in.repairs, reader, in.undatedTime, in.now);
  const std::string base = feed.Base(channel, feed.Base(rss, doc.m_strUrl));
  size_t done = 0;
  if (!feed.ReadChannel(*channel, base, &items, 0, done)) {
    if (!items.Released()) return ByItems::kNotRead;
    // The text before the item that stopped the reading is gone, and one tree of the whole text
    // reads what the outline read up to that item's stand-in: the rest is read as one tree, the
    // outline up to there and the feed's text from the item on.
    const size_t k = items.Stopped();
    std::string rest = outline.substr(0, found.standIns[k]);
    rest.append(Unpadded(in.source).substr(found.items[k].begin));
    rest.append(kPadding, '\0');
    std::string().swap(outline);
    TiXmlDocument restTree;
    restTree.SetTabSize(in.tabSize);
    restTree.Parse(rest.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (restTree.Error()) return ByItems::kRefused;
    TiXmlElement* restRss = restTree.FirstChildElement("rss");
    TiXmlElement* restChannel = restRss ? restRss->FirstChildElement("channel") : nullptr;
    if (!restChannel) return ByItems::kRefused;
    ElementMarkup restMarkup(Unpadded(rest));
    const FeedTextReader restReader(in.repairs,
                                    in.repairs.markupDescriptions ? &restMarkup : nullptr);
    FeedReader restFeed(read, in.repairs, restReader, in.undatedTime, in.now);
    size_t ignored = 0;
    restFeed.ReadChannel(*restChannel, base, nullptr, done, ignored);
  }
  doc.m_info = std::move(read.m_info);
  doc.m_items.insert(doc.m_items.end(), std::make_move_iterator(read.m_items.begin()),
                     std::make_move_iterator(read.m_items.end()));
  return ByItems::kRead;
}

}  // namespace

std::string CRssDoc::Parse(std::string&& text, const std::string& contentType) {
  const FeedEncoding encoding =
      DecideFeedEncoding(text, ContentTypeCharset(contentType), m_strEncoding);
  std::string source = DecodeFeed(std::move(text), encoding);
  const FeedRepairs repairs = RepairFeedText(source);
  if (!XmlDepthWithin(source)) return store_texts::NotRss();

  // An Atom feed's XHTML content is taken as markup, found by rows and columns too.
  const bool keepSource = repairs.markupDescriptions || source.find("xhtml") != std::string::npos;
  if (source.capacity() < source.size() + kPadding) {
    // Growing the text in place would double its buffer for the whole parse.
    std::string padded;
    padded.reserve(source.size() + kPadding);
    padded.assign(source);
    source.swap(padded);
  }
  source.append(kPadding, '\0');
  // No row and column bookkeeping (it costs a tenth), unless some markup is to be found by them.
  const int tabSize = keepSource ? 1 : 0;
  const std::time_t now = std::time(nullptr);
  const std::string undatedTime = FormatParseTime(now);
  switch (ParseByItems(ParseInput{source, repairs, tabSize, now, undatedTime}, *this)) {
    case ByItems::kRead:
      // Feeds list their items in any order: the limit keeps the newest, wherever they stand.
      TrimToLimit(m_nMaxItems);
      return std::string();
    case ByItems::kRefused:
      return store_texts::NotRss();
    case ByItems::kNotRead:
      break;
  }

  TiXmlDocument doc;
  doc.SetTabSize(tabSize);
  doc.Parse(source.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (doc.Error()) return store_texts::NotRss();
  if (!keepSource) std::string().swap(source);  // the model holds every text

  ElementMarkup markup(std::string_view(source).substr(0, source.size() - kPadding));
  if (TiXmlElement* rss = doc.FirstChildElement("rss")) {
    TiXmlElement* channel = rss->FirstChildElement("channel");
    if (!channel || !channel->FirstChildElement()) return store_texts::NotRss();
    const FeedTextReader reader(repairs, repairs.markupDescriptions ? &markup : nullptr);
    FeedReader feed(*this, repairs, reader, undatedTime, now);
    size_t done = 0;
    feed.ReadChannel(*channel, feed.Base(channel, feed.Base(rss, m_strUrl)), nullptr, 0, done);
  } else {
    const TiXmlElement* root = doc.FirstChildElement();
    const FeedTextReader reader(repairs, keepSource ? &markup : nullptr);
    if (root && IsAtomFeed(*root) && root->FirstChildElement()) {
      ReadAtomFeed(*root, reader, undatedTime, now, *this);
    } else if (root && IsRdfFeed(*root)) {
      ReadRdfFeed(*root, reader, undatedTime, now, *this);
    } else {
      return store_texts::NotRss();
    }
  }
  // Feeds list their items in any order: the limit keeps the newest, wherever they stand.
  TrimToLimit(m_nMaxItems);
  return std::string();
}
