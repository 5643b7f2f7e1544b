#pragma once

// RSS 1.0 (RDF) feeds into the channel document RSS 2.0 feeds fill. The channel, its image and
// the items are siblings under rdf:RDF:
//
//   channel  title, link, description, dc:rights as the copyright, dc:language
//   image    title, url, link
//   item     rdf:about as the identity, title, link, content:encoded as the text (else the
//            description, read as RSS 2.0 reads it), dc:date as the date (else the time of
//            parsing), dc:creator as the author, every dc:subject as the categories, Media RSS
// Every item is read; the limit is the caller's.

#include <ctime>
#include <string>

class CRssDoc;
class FeedTextReader;
class TiXmlElement;

// True when `root` is an RDF document (an "RDF" element of any prefix) with a channel.
bool IsRdfFeed(const TiXmlElement& root);

// Reads the feed into `doc`, whose address is the base of relative links; its items count as
// fetched at `fetched`.
void ReadRdfFeed(const TiXmlElement& rdf, const FeedTextReader& text,
                 const std::string& undatedTime, std::time_t fetched, CRssDoc& doc);
