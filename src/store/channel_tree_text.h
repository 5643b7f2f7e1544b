#pragma once

// What the text of config.xml needs before TinyXML reads it. Names are UTF-8 and addresses are
// the code page's bytes as they are, but people and other programs edit the file: a name saved
// in GBK, a NUL from a broken disk, a DOCTYPE, nesting without end. Each repair lets TinyXML read
// the rest of the file instead of stopping (or, for bytes that are not UTF-8, swallowing the
// markup after them), and says whether something could not be read as it stands: such a file is
// damaged, and must not be written over before it is kept.

#include <string>
#include <string_view>

struct ChannelTreeTextRepairs {
  bool recoded = false;          // runs of GB18030 text were made UTF-8: read whole
  bool nulBytes = false;         // NUL bytes were dropped
  bool unreadableBytes = false;  // bytes of no known encoding became U+FFFD
  bool doctypeSubset = false;    // a DOCTYPE's internal subset was blanked, unread
  bool tooDeep = false;          // the text was cut where nesting passes the limit

  // Whether the text as repaired still holds all the file held.
  bool Whole() const { return !nulBytes && !unreadableBytes && !doctypeSubset && !tooDeep; }
};

// Repairs the whole file's text. The bytes of each <link>'s text above 0x7F become characters of
// their own, so TinyXML reads them as they are; RestoreLinkBytes gives them back.
ChannelTreeTextRepairs RepairChannelTreeText(std::string& text);

// A <link>'s text as read from the repaired file: the address's bytes as the file held them.
std::string RestoreLinkBytes(std::string_view text);
