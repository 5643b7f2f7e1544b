#pragma once

// RSS 1.0 (RDF) feeds into the channel document RSS 2.0 feeds fill. The channel, its image and
// the items are siblings under rdf:RDF:
//
//   channel  title, link, description, dc:rights as the copyright, dc:language
//   image    title, url, link
//   item     title, link, description (as RSS 2.0 reads it), dc:date as the date (else the time
//            of parsing), dc:creator as the author, dc:subject as the category
// As with RSS 2.0, the walk ends at the item limit.

#include <string>

class CRssDoc;
class FeedTextReader;
class TiXmlElement;

// True when `root` is an RDF document (an "RDF" element of any prefix) with a channel.
bool IsRdfFeed(const TiXmlElement& root);

void ReadRdfFeed(const TiXmlElement& rdf, const FeedTextReader& text,
                 const std::string& undatedTime, CRssDoc& doc);
