/*
 * Turns a parsed feed tree into the channel and item records of a CRssDoc. IsAtomFeed judges the
 * root by name and namespace; ReadAtomFeed does not repeat that check. It runs a temporary
 * AtomReader, whose Read walks the root's children once in document order, filling m_info and
 * appending what ReadEntry returns for each entry. The base address is passed down that path,
 * while feedAuthor_ carries the feed's author from Read to ReadEntry. Element names are matched
 * through Names, and text goes through the FeedTextReader.
 */
#include "atom_reader.h"

#include <cstring>
#include <string_view>

#include <tinyxml.h>

#include "fetch/feed_text_reader.h"
#include "fetch/html_text.h"
#include "fetch/item_fields.h"
#include "fetch/url_resolve.h"
#include "platform/text.h"
#include "store/rss_doc.h"

namespace {

constexpr const char* kAtomNamespaces[] = {"http://www.w3.org/2005/Atom",
                                           "http://purl.org/atom/ns#"};

// Element names with the feed's prefix ("atom:" or none).
class Names {
 public:
  explicit Names(const TiXmlElement& root) {
    const std::string& name = root.ValueStr();
    const size_t colon = name.find(':');
    // The colon stays in the prefix: a root "atom:feed" gives "atom:" and a plain "feed" leaves it
    // empty, so Is needs no separate case.
    if (colon != std::string::npos) prefix_ = name.substr(0, colon + 1);
  }

  bool Is(const TiXmlElement* e, const char* local) const {
    const std::string& name = e->ValueStr();
    const size_t n = std::strlen(local);
    // The whole name must match, prefix included: with no prefix, "media:title" is not taken for
    // "title"; with "atom:", only the nine characters "atom:link" match "link".
    return name.size() == prefix_.size() + n && name.compare(0, prefix_.size(), prefix_) == 0 &&
           name.compare(prefix_.size(), n, local) == 0;
  }

  const TiXmlElement* Child(const TiXmlElement* parent, const char* local) const {
    for (const TiXmlElement* e = parent->FirstChildElement(); e; e = e->NextSiblingElement()) {
      if (Is(e, local)) return e;
    }
    return nullptr;
  }

 private:
  std::string prefix_;
};

// An attribute's value as written, blanks around it dropped; empty when there is none. For the
// ASCII keywords (type, rel) that need no conversion.
std::string_view Keyword(const TiXmlElement* e, const char* name) {
  // The view returned points into the element's own attribute value, so it must not be used after
  // the tree is changed or freed.
  const char* value = e->Attribute(name);
  if (!value) return std::string_view();
  std::string_view text(value);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

// Meant for one feed: feedAuthor_ and the items in doc_ build up during Read and are not reset.
class AtomReader {
 public:
  AtomReader(const TiXmlElement& feed, const FeedTextReader& text, const std::string& undatedTime,
             std::time_t fetched, CRssDoc& doc)
      : names_(feed), text_(text), undatedTime_(undatedTime), fetched_(fetched), doc_(doc) {}

  void Read(const TiXmlElement& feed) {
    // The document's address is the outermost base, used as it is when the root has no xml:base.
    const std::string base = Base(&feed, doc_.m_strUrl);
    RssChannelInfo& info = doc_.m_info;
    info.m_strLanguage = text_.Attribute(&feed, "xml:lang");
    bool linked = false;
    for (const TiXmlElement* e = feed.FirstChildElement(); e; e = e->NextSiblingElement()) {
      if (names_.Is(e, "entry")) {
        doc_.m_items.push_back(ReadEntry(e, base));
      } else if (names_.Is(e, "title")) {
        info.m_strTitle = PlainText(e);
      } else if (names_.Is(e, "link")) {
        TakeLink(e, base, info.m_strLink, linked);
      } else if (names_.Is(e, "subtitle") || names_.Is(e, "tagline")) {
        info.m_strDescription = Html(e);
      } else if (names_.Is(e, "rights") || names_.Is(e, "copyright")) {
        info.m_strCopyright = PlainText(e);
      } else if (names_.Is(e, "generator")) {
        info.m_strGenerator = text_.Text(e);
      } else if (names_.Is(e, "author") && feedAuthor_.empty()) {
        // An author without a name leaves feedAuthor_ empty, so a later one may still fill it.
        feedAuthor_ = AuthorName(e);
      }
    }
  }

 private:
  // The xml:base in force inside `e`, given the one around it.
  std::string Base(const TiXmlElement* e, const std::string& outer) const {
    // A relative xml:base builds on the outer one: "b/" inside a base ending in "/a/" gives one
    // ending in "/a/b/".
    const std::string own = text_.Attribute(e, "xml:base");
    return own.empty() ? outer : ResolveUrl(outer, Trim(own));
  }

  std::string Href(const TiXmlElement* link, const std::string& base) const {
    // A link may carry an xml:base of its own, so that is settled before the href is resolved.
    return ResolveUrl(Base(link, base), Trim(text_.Attribute(link, "href")));
  }

  // A missing rel comes from Keyword as empty and means "alternate" in Atom.
  static bool IsAlternate(std::string_view rel) { return rel.empty() || rel == "alternate"; }

  // The alternate link wins; until one comes, the first link of any kind stands in.
  void TakeLink(const TiXmlElement* link, const std::string& base, std::string& out,
                bool& alternate) const {
    // The caller keeps `alternate` across all links of one feed or entry. With "self",
    // "alternate", "alternate" in that order, `out` takes the first, is overwritten by the second,
    // and the third is ignored.
    if (alternate) return;
    if (IsAlternate(Keyword(link, "rel"))) {
      out = Href(link, base);
      alternate = true;
    } else if (out.empty()) {
      out = Href(link, base);
    }
  }

  std::string AuthorName(const TiXmlElement* author) const {
    const TiXmlElement* name = names_.Child(author, "name");
    return name ? text_.Text(name) : std::string();
  }

  // Every text inside the element, in order (a title written as XHTML).
  static void AppendTexts(const TiXmlNode* node, std::string& out) {
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
      if (const TiXmlText* t = child->ToText()) {
        // TinyXML can trim blanks at the edges of a text, so "Big" followed by a bold "news" would
        // otherwise run together as "Bignews".
        if (!out.empty() && out.back() != ' ') out += ' ';
        out += t->ValueStr();
      } else if (child->ToElement()) {
        // Only elements are entered; comments and other nodes add nothing.
        AppendTexts(child, out);
      }
    }
  }

  static std::string_view Type(const TiXmlElement* e) { return Keyword(e, "type"); }

  // A text construct for a title: its text, whatever its type (HTML unescaped once).
  std::string PlainText(const TiXmlElement* e) const {
    const std::string_view type = Type(e);
    if (type == "html" || type == "text/html") return HtmlToText(text_.Text(e));
    return OldPlainText(e);
  }

  // A title as earlier versions read it, HTML left as markup.
  std::string OldPlainText(const TiXmlElement* e) const {
    if (Type(e) != "xhtml") return text_.Text(e);
    std::string utf8;
    AppendTexts(e, utf8);
    // AppendTexts reads the tree's strings directly, not through text_, so the joined text is
    // converted here, once.
    return text_.CodePageText(utf8);
  }

  // A text construct for a description: HTML as it is, XHTML as its div's markup, text (also
  // Atom 0.3's "text/plain") escaped.
  std::string Html(const TiXmlElement* e) const {
    const std::string_view type = Type(e);
    if (type == "xhtml" || type == "application/xhtml+xml") {
      // The first child element is taken whatever its name, as the div may have a prefix other
      // than the feed's. Without one, or when Markup fails, the element's text is used.
      const TiXmlElement* div = e->FirstChildElement();
      std::string markup;
      if (div && text_.Markup(div, markup)) return markup;
      return text_.Text(e);
    }
    if (type == "html" || type == "text/html") return text_.Text(e);
    // Atom 0.3 may give escaped HTML under mode="escaped" with a type of its own.
    if (!type.empty() && type != "text" && type != "text/plain") return text_.Text(e);
    // Only a missing type, "text" and "text/plain" get here. Escaped, "a < b" still reads as
    // written once the description is shown as HTML.
    return EscapeHtml(text_.Text(e));
  }

  RssItem ReadEntry(const TiXmlElement* entry, const std::string& feedBase) const {
    const std::string base = Base(entry, feedBase);
    RssItem item;
    item.m_tFetched = fetched_;
    bool linked = false;
    // The loop only remembers these elements; the choice between them waits until it ends, because
    // an entry's children may come in any order.
    const TiXmlElement* content = nullptr;
    const TiXmlElement* summary = nullptr;
    const TiXmlElement* published = nullptr;
    const TiXmlElement* updated = nullptr;
    const TiXmlElement* title = nullptr;
    bool authored = false;
    for (const TiXmlElement* e = entry->FirstChildElement(); e; e = e->NextSiblingElement()) {
      if (names_.Is(e, "title")) {
        item.m_strTitle = PlainText(e);
        title = e;
      } else if (names_.Is(e, "id")) {
        // An empty id does not count, so a later one can still supply the identity.
        if (item.m_strGuid.empty()) item.m_strGuid = Trim(text_.Text(e));
      } else if (names_.Is(e, "link")) {
        // Replies and enclosures are taken out before TakeLink, so neither can stand in as the
        // item's link; a "self" link can.
        const std::string_view rel = Keyword(e, "rel");
        if (rel == "replies") {
          if (item.m_strComments.empty()) item.m_strComments = Href(e, base);
        } else if (rel == "enclosure") {
          RssEnclosure enclosure;
          enclosure.strUrl = Href(e, base);
          enclosure.strType = Trim(text_.Attribute(e, "type"));
          enclosure.nLength = ParseLength(text_.Attribute(e, "length"));
          AddEnclosure(item, std::move(enclosure));
        } else {
          TakeLink(e, base, item.m_strLink, linked);
        }
      } else if (names_.Is(e, "content")) {
        if (!content) content = e;
      } else if (names_.Is(e, "summary")) {
        if (!summary) summary = e;
      } else if (names_.Is(e, "author") && !authored) {
        item.m_strAuthor = AuthorName(e);
        // Set even when the author has no name: such an entry keeps an empty author, and only one
        // with no author element takes the feed's.
        authored = true;
      } else if (names_.Is(e, "category")) {
        AddCategory(item.m_strCategory, text_.Attribute(e, "term"));
      } else if (names_.Is(e, "published") || names_.Is(e, "issued")) {
        if (!published) published = e;
      } else if (names_.Is(e, "updated") || names_.Is(e, "modified")) {
        if (!updated) updated = e;
      } else {
        ReadMediaElement(e, text_, base, item);
      }
    }
    // Hashed after the loop, since a later alternate link may replace the one that stood in.
    item.m_nLinkHash = LinkHash(item.m_strLink);
    // The mere presence of src rules the content out, even with an empty value. With no summary
    // either, the description stays empty.
    if (content && !content->Attribute("src")) {
      item.m_strDescription = Html(content);
    } else if (summary) {
      item.m_strDescription = Html(summary);
    }
    if (!authored) item.m_strAuthor = feedAuthor_;
    const TiXmlElement* date = published ? published : updated;
    item.m_strPubDate = date ? text_.Text(date) : undatedTime_;
    item.m_bUndated = date == nullptr;
    // Stored only when it differs from the channel's address, so an empty m_strBase means that
    // address applies.
    if (base != doc_.m_strUrl) item.m_strBase = base;
    // Read again from the element, because m_strTitle already has its HTML turned into text. The
    // two differ only for titles typed "html" or "text/html".
    const std::string oldTitle = title ? OldPlainText(title) : std::string();
    TitleFromDescription(item);
    NoteLegacyKeys(item, item.m_strLink, std::string(), oldTitle, item.m_strDescription);
    return item;
  }

  const Names names_;
  // Held by reference, as are undatedTime_ and doc_, so the caller's objects must outlive the
  // reader.
  const FeedTextReader& text_;
  const std::string& undatedTime_;
  const std::time_t fetched_;
  CRssDoc& doc_;
  std::string feedAuthor_;  // the feed's first author, for entries that name none
};

}  // namespace

bool IsAtomFeed(const TiXmlElement& root) {
  const Names names(root);
  // The prefix comes from this same root, so it matches by itself and only the local name is
  // tested.
  if (!names.Is(&root, "feed")) return false;
  const std::string& name = root.ValueStr();
  const size_t colon = name.find(':');
  // A root "atom:feed" must declare its namespace in "xmlns:atom", a plain "feed" in "xmlns".
  const std::string attribute =
      colon == std::string::npos ? "xmlns" : "xmlns:" + name.substr(0, colon);
  const char* ns = root.Attribute(attribute.c_str());
  if (!ns) return false;
  for (const char* atom : kAtomNamespaces) {
    if (std::strcmp(ns, atom) == 0) return true;
  }
  return false;
}

void ReadAtomFeed(const TiXmlElement& feed, const FeedTextReader& text,
                  const std::string& undatedTime, std::time_t fetched, CRssDoc& doc) {
  AtomReader(feed, text, undatedTime, fetched, doc).Read(feed);
}
