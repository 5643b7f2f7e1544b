/*
 * Checks that XmlDepthWithin measures how many elements are open at once, not how many there are,
 * and that other markup leaves the count alone. Nested builds the plain deep texts for this.
 */
#include "store/xml_nesting.h"

#include <gtest/gtest.h>

namespace {

std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i)
    text += "<e>";
  for (int i = 0; i < depth; ++i)
    text += "</e>";
  return text;
}

TEST(XmlDepthWithin, CountsOpenElements) {
  EXPECT_TRUE(XmlDepthWithin(Nested(3), 3));
  EXPECT_FALSE(XmlDepthWithin(Nested(4), 3));
  // Four elements side by side, but only one open at a time.
  EXPECT_TRUE(XmlDepthWithin("<a></a><a></a><a></a><a></a>", 1));
  EXPECT_TRUE(XmlDepthWithin("", 1));
}

TEST(XmlDepthWithin, MarkupThatIsNoElementDoesNotCount) {
  struct Case {
    const char* text;
    bool within;
  } cases[] = {
      {"<a><b/><c /><d x='>' y=\"/>\"/></a>", true},  // empty elements, quotes
      {"<a><!-- <b><c><d> --></a>", true},            // comment
      {"<a><![CDATA[<b><c><d>]]></a>", true},         // CDATA
      {"<?xml version='1.0'?><!DOCTYPE a><a></a>", true},
      {"<a>1 < 2</a>", true},  // a lone '<' in text
      {"<a><b><c></c></b></a>", false},
      {"<a><b><c>", false},  // never closed
  };
  // With limit 2, the comment and CDATA rows would reach depth 4 if their contents counted; the
  // last two rows really open three.
  for (const Case& c : cases)
    EXPECT_EQ(XmlDepthWithin(c.text, 2), c.within) << c.text;
}

TEST(XmlDepthWithin, RefusesAHundredThousandLevels) {
  // Both calls use the default limit; a text exactly kMaxXmlDepth deep must still pass.
  EXPECT_FALSE(XmlDepthWithin(Nested(100000)));
  EXPECT_TRUE(XmlDepthWithin(Nested(kMaxXmlDepth)));
}

}  // namespace
