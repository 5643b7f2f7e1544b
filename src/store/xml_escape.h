#pragma once

// The one escaper of the files we write as XML by hand (config.xml, OPML exports).

#include <string>
#include <string_view>

enum class XmlControlChars {
  kAsReferences,  // &#xNN; (TinyXML reads them back; config.xml round-trips every name)
  kDropped,       // left out: XML 1.0 has no place for them (files other programs read)
};

// Appends `text` (UTF-8) with &, <, >, " and ' escaped, and tab, line feed and carriage
// return as references, so they survive in attributes too.
void AppendXmlEscaped(std::string& out, std::string_view text, XmlControlChars controls);
