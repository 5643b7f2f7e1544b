#pragma once

// What RSS 2.0, RSS 1.0 and Atom read alike from an item: enclosures and Media RSS, categories,
// a length, the title of an item that has only a description, and the keys earlier versions
// of the program identified an item by.

#include <cstdint>
#include <string>

#include "store/rss_item.h"

class FeedTextReader;
class TiXmlElement;

// Adds an enclosure unless one of that address is there already (feeds often give one file
// both as <enclosure> and as <media:content>); an empty address adds nothing.
void AddEnclosure(RssItem& item, RssEnclosure enclosure);

// Reads media:content, media:thumbnail and media:group (whose children are read alike), with
// addresses resolved against `base`; false when `e` is none of them.
bool ReadMediaElement(const TiXmlElement* e, const FeedTextReader& text, const std::string& base,
                      RssItem& item);

// Appends a category to those taken so far, joined with "、"; an empty one or a repeat is
// passed over.
void AddCategory(std::string& categories, const std::string& category);

// A length in bytes as a feed writes it; 0 when it is not a number.
int64_t ParseLength(const std::string& text);

// An item without a title takes the first 60 characters of its description's text.
void TitleFromDescription(RssItem& item);

// Notes the keys under which earlier versions stored the item, when they differ from the one
// it has now without its guid: they stored `oldLink` (unresolved; also `droppedLink`, read with
// every bare '&' dropped, when not empty), or without a link, the item's old title and text.
void NoteLegacyKeys(RssItem& item, const std::string& oldLink, const std::string& droppedLink,
                    const std::string& oldTitle, const std::string& oldDescription);
