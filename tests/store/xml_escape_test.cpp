/*
 * Runs a table of texts through AppendXmlEscaped: markup characters become named entities, tab,
 * line feed and carriage return become decimal references, and other control characters are
 * dropped or written as hexadecimal references.
 */
#include "store/xml_escape.h"

#include <gtest/gtest.h>

TEST(AppendXmlEscaped, MarkupAndControlCharactersByPolicy) {
  struct Case {
    const char* text;
    XmlControlChars controls;
    const char* written;
  };
  // The control character literals are split in two because a hex escape takes in every hex digit
  // after it, here the letter b.
  const Case cases[] = {
      {"A&#x41; <b> \"q\" 'a'", XmlControlChars::kDropped,
       "A&amp;#x41; &lt;b&gt; &quot;q&quot; &apos;a&apos;"},
      {"tab\tline\nret\r", XmlControlChars::kDropped, "tab&#9;line&#10;ret&#13;"},
      {"a\x01"
       "b\x1f",
       XmlControlChars::kAsReferences, "a&#x01;b&#x1F;"},
      {"a\x01"
       "b\x1f",
       XmlControlChars::kDropped, "ab"},
      {"中文", XmlControlChars::kDropped, "中文"},  // bytes above 0x7F pass as they are
  };
  for (const Case& c : cases) {
    // Starts non-empty, so a call that replaced the string instead of appending would fail.
    std::string out = "<";
    AppendXmlEscaped(out, c.text, c.controls);
    EXPECT_EQ(out, std::string("<") + c.written) << c.text;
  }
}
