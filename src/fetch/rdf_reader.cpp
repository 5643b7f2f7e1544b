/*
 * Fills a channel document from a parsed RSS 1.0 tree. IsRdfFeed tests the root; ReadRdfFeed then
 * makes one pass over its children, sending channel and image to the document's shared header and
 * appending an item for each item element. These siblings write to separate fields, so their order
 * does not matter. The document's address must be set beforehand, because relative links are
 * resolved against it.
 */
#include "rdf_reader.h"

#include <tinyxml.h>

#include "fetch/feed_text_reader.h"
#include "fetch/item_fields.h"
#include "fetch/url_resolve.h"
#include "platform/text.h"
#include "store/rss_doc.h"

namespace {

bool IsRdfName(const std::string& name) {
  // The length test demands a prefix before the colon and keeps size() - 4 from wrapping on short
  // names: "rdf:RDF" has 7 characters, so the comparison starts at 3, while ":RDF" alone is
  // refused.
  return name == "RDF" || (name.size() > 4 && name.compare(name.size() - 4, 4, ":RDF") == 0);
}

// Names are compared with their prefix as written, so the dc: elements match only under that
// prefix. A repeated element overwrites the earlier value.
void ReadChannel(const TiXmlElement* channel, const FeedTextReader& text, RssChannelInfo& info) {
  for (const TiXmlElement* e = channel->FirstChildElement(); e; e = e->NextSiblingElement()) {
    const std::string& name = e->ValueStr();
    if (name == "title") {
      info.m_strTitle = text.Text(e);
    } else if (name == "link") {
      info.m_strLink = text.Text(e);
    } else if (name == "description") {
      info.m_strDescription = text.Description(e);
    } else if (name == "dc:rights") {
      info.m_strCopyright = text.Text(e);
    } else if (name == "dc:language") {
      info.m_strLanguage = text.Text(e);
    }
  }
}

void ReadImage(const TiXmlElement* image, const FeedTextReader& text, RssChannelInfo& info) {
  for (const TiXmlElement* e = image->FirstChildElement(); e; e = e->NextSiblingElement()) {
    const std::string& name = e->ValueStr();
    if (name == "title") {
      info.m_strImageTitle = text.Text(e);
    } else if (name == "url") {
      info.m_strImageUrl = text.Text(e);
    } else if (name == "link") {
      info.m_strImageLink = text.Text(e);
    }
  }
}

RssItem ReadItem(const TiXmlElement* element, const FeedTextReader& text,
                 const std::string& undatedTime, std::time_t fetched, const std::string& base) {
  RssItem item;
  item.m_tFetched = fetched;
  item.m_strGuid = Trim(text.Attribute(element, "rdf:about"));
  bool dated = false;
  std::string rawLink;
  // Kept apart until the loop ends: the two elements may come in either order, and NoteLegacyKeys
  // takes the teaser even when the full text is used.
  std::string teaser;
  std::string full;
  for (const TiXmlElement* e = element->FirstChildElement(); e; e = e->NextSiblingElement()) {
    const std::string& name = e->ValueStr();
    if (name == "title") {
      item.m_strTitle = text.Text(e);
    } else if (name == "link") {
      rawLink = Trim(text.Text(e));
    } else if (name == "description") {
      teaser = text.Description(e);
    } else if (name == "content:encoded") {
      full = text.Description(e);
    } else if (name == "dc:date") {
      item.m_strPubDate = text.Text(e);
      // Set by the element's presence, so an empty dc:date still counts and undatedTime is not
      // used.
      dated = true;
    } else if (name == "dc:creator") {
      item.m_strAuthor = text.Text(e);
    } else if (name == "dc:subject") {
      AddCategory(item.m_strCategory, text.Text(e));
    } else {
      ReadMediaElement(e, text, base, item);
    }
  }
  if (!dated) {
    item.m_strPubDate = undatedTime;
    item.m_bUndated = true;
  }
  item.m_strDescription = full.empty() ? teaser : full;
  // An empty link stays empty instead of being resolved against the feed's address. The hash is
  // taken from the resolved link, so it has to follow.
  item.m_strLink = rawLink.empty() ? rawLink : ResolveUrl(base, rawLink);
  item.m_nLinkHash = LinkHash(item.m_strLink);
  // Copied before TitleFromDescription can fill in a title, so that NoteLegacyKeys gets the title
  // as the feed gave it. The description must already be set by then.
  const std::string feedTitle = item.m_strTitle;
  TitleFromDescription(item);
  NoteLegacyKeys(item, rawLink, std::string(), feedTitle, teaser);
  return item;
}

}  // namespace

bool IsRdfFeed(const TiXmlElement& root) {
  return IsRdfName(root.ValueStr()) && root.FirstChildElement("channel") != nullptr;
}

void ReadRdfFeed(const TiXmlElement& rdf, const FeedTextReader& text,
                 const std::string& undatedTime, std::time_t fetched, CRssDoc& doc) {
  for (const TiXmlElement* e = rdf.FirstChildElement(); e; e = e->NextSiblingElement()) {
    const std::string& name = e->ValueStr();
    if (name == "item") {
      doc.m_items.push_back(ReadItem(e, text, undatedTime, fetched, doc.m_strUrl));
    } else if (name == "channel") {
      ReadChannel(e, text, doc.m_info);
    } else if (name == "image") {
      ReadImage(e, text, doc.m_info);
    }
  }
}
