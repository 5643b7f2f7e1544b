#include "rdf_reader.h"

#include <tinyxml.h>

#include "fetch/feed_text_reader.h"
#include "platform/text.h"
#include "store/rss_doc.h"

namespace {

bool IsRdfName(const std::string& name) {
  return name == "RDF" || (name.size() > 4 && name.compare(name.size() - 4, 4, ":RDF") == 0);
}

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
                 const std::string& undatedTime) {
  RssItem item;
  bool dated = false;
  for (const TiXmlElement* e = element->FirstChildElement(); e; e = e->NextSiblingElement()) {
    const std::string& name = e->ValueStr();
    if (name == "title") {
      item.m_strTitle = text.Text(e);
    } else if (name == "link") {
      item.m_strLink = Trim(text.Text(e));
      item.m_nLinkHash = LinkHash(item.m_strLink);
    } else if (name == "description") {
      item.m_strDescription = text.Description(e);
    } else if (name == "dc:date") {
      item.m_strPubDate = text.Text(e);
      dated = true;
    } else if (name == "dc:creator") {
      item.m_strAuthor = text.Text(e);
    } else if (name == "dc:subject") {
      item.m_strCategory = text.Text(e);
    }
  }
  if (!dated) item.m_strPubDate = undatedTime;
  return item;
}

}  // namespace

bool IsRdfFeed(const TiXmlElement& root) {
  return IsRdfName(root.ValueStr()) && root.FirstChildElement("channel") != nullptr;
}

void ReadRdfFeed(const TiXmlElement& rdf, const FeedTextReader& text,
                 const std::string& undatedTime, CRssDoc& doc) {
  for (const TiXmlElement* e = rdf.FirstChildElement(); e; e = e->NextSiblingElement()) {
    const std::string& name = e->ValueStr();
    if (name == "item") {
      if (doc.GetItemCount() >= doc.m_nMaxItems) return;  // nothing after it is read
      doc.m_items.push_back(ReadItem(e, text, undatedTime));
    } else if (name == "channel") {
      ReadChannel(e, text, doc.m_info);
    } else if (name == "image") {
      ReadImage(e, text, doc.m_info);
    }
  }
}
