#pragma once

// The items of an RSS 2.0 channel parsed one at a time from the feed's text, in place of the
// stand-ins of its outline (channel_items.h).

#include <cstddef>
#include <string>
#include <string_view>

#include "fetch/channel_items.h"

class TiXmlDocument;
class TiXmlElement;

class ItemTexts {
 public:
  // `source` is the padded text the items were found in; it is written to while an item is
  // parsed, and given back as it was.
  ItemTexts(std::string& source, const ChannelItems& found, int tabSize)
      : source_(source), found_(found), tabSize_(tabSize) {}

  bool IsStandIn(const TiXmlElement& e) const;

  // Whether the outline's channel holds every stand-in, in order and as it was written: only
  // then did TinyXML read each where its item stands in the feed.
  bool StandInsInPlace(const TiXmlElement& channel) const;

  // The next item, parsed alone into `tree`; `text` is where it stands. Null when its text is not
  // one whole element as TinyXML reads it. The text before it is never read again (a reading
  // that stops resumes at the item it stopped at): its memory is given back as it goes.
  const TiXmlElement* ParseNext(TiXmlDocument& tree, std::string_view& text);

  // Whether some of the text has been given back; then only the text from the item the
  // reading stopped at on is there.
  bool Released() const { return released_ > 0; }
  // The item the reading stopped at.
  size_t Stopped() const { return next_ - 1; }

 private:
  std::string& source_;
  const ChannelItems& found_;
  const int tabSize_;
  size_t next_ = 0;
  size_t released_ = 0;  // the text before this offset has been given back
};
