// An RSS 2.0 feed read one item at a time gives the document that one tree of the whole feed
// gives; the search for the items (channel_items.h) and its proofs against TinyXML.

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fetch/channel_items.h"
#include "store/rss_doc.h"
#include "support/fixtures.h"

namespace {

std::string Feed(const std::string& channelBody) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss "
         "version=\"2.0\"><channel><title>T</title>" +
         channelBody + "</channel></rss>";
}

// The items' texts as the search found them.
std::vector<std::string> FoundItems(const std::string& text) {
  ChannelItems found;
  std::vector<std::string> items;
  if (!FindChannelItems(text, found)) return items;
  for (const ChannelItems::Range& r : found.items)
    items.push_back(text.substr(r.begin, r.end - r.begin));
  return items;
}

TEST(FindChannelItems, TableOfShapes) {
  const std::string a = "<item><title>a</title></item>";
  const std::string b = "<item x=\"1\"><title>b</title></item>";
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> items;  // empty: the search gives up
  } cases[] = {
      {"items between header elements", Feed(a + "<link>l</link>" + b), {a, b}},
      {"an empty item", Feed("<item/>" + a), {"<item/>", a}},
      {"an end tag with blanks",
       Feed("<item><title>c</title></item >"),
       {"<item><title>c</title></item >"}},
      {"an item in a comment is no item", Feed("<!-- <item>x</item> -->" + a), {a}},
      {"an end tag in CDATA does not end the item",
       Feed("<item><description><![CDATA[</item><item>]]></description></item>"),
       {"<item><description><![CDATA[</item><item>]]></description></item>"}},
      {"a '>' in a quoted value does not end the tag",
       Feed("<item><link href='a>b' rel=\"c>d\">l</link></item>"),
       {"<item><link href='a>b' rel=\"c>d\">l</link></item>"}},
      {"an item inside an item is part of it",
       Feed("<item><item>x</item></item>"),
       {"<item><item>x</item></item>"}},
      {"an item deeper in the channel is none of its",
       Feed("<image><item>x</item></image>" + a),
       {a}},
      {"only the first channel's", Feed(a) + "<rss><channel>" + b + "</channel></rss>", {a}},
      {"no items", Feed("<link>l</link>"), {}},
      {"an end tag of another element", Feed("<item><title>x</item></title>"), {}},
      {"an element left open", Feed(a + "<item>"), {}},
      {"a bare '<' in a text", Feed("<item><title>a < b</title></item>"), {}},
      {"an unterminated comment", Feed(a + "<!-- x"), {}},
      {"not RSS", "<feed><entry>" + a + "</entry></feed>", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FoundItems(c.text), c.items) << c.what;
}

TEST(FindChannelItems, TheOutlineStandsInForEachItemWithAMarkerTheTextLacks) {
  const std::string text = Feed("<item><title>gleanpost-item</title></item><link>l</link><item/>");
  ChannelItems found;
  ASSERT_TRUE(FindChannelItems(text, found));
  EXPECT_EQ(text.find(found.marker), std::string::npos);
  EXPECT_EQ(found.outline, Feed("<item " + found.marker + "=\"0\"/><link>l</link><item " +
                                found.marker + "=\"1\"/>"));
}

void ExpectSameDoc(const CRssDoc& actual, const CRssDoc& expected, const std::string& what) {
  for (int slot = 0; slot < RssChannelInfo::kSlotCount; ++slot)
    EXPECT_EQ(actual.m_info.Slot(slot), expected.m_info.Slot(slot)) << what << " header " << slot;
  ASSERT_EQ(actual.GetItemCount(), expected.GetItemCount()) << what;
  for (int i = 0; i < actual.GetItemCount(); ++i) {
    const RssItem& a = actual.GetItem(i);
    const RssItem& e = expected.GetItem(i);
    const std::string where = what + " item " + std::to_string(i);
    // An undated item is dated by the parse, which may fall in the next second.
    for (int slot = 0; slot < RssItem::kTextCount; ++slot) {
      if (slot == RssItem::kPubDateSlot && e.m_bUndated) continue;
      EXPECT_EQ(a.Text(slot), e.Text(slot)) << where << " text " << slot;
    }
    EXPECT_EQ(a.m_nLinkHash, e.m_nLinkHash) << where;
    EXPECT_EQ(a.m_strGuid, e.m_strGuid) << where;
    EXPECT_EQ(a.m_enclosures, e.m_enclosures) << where;
    EXPECT_EQ(a.m_strThumbnail, e.m_strThumbnail) << where;
    EXPECT_EQ(a.m_strBase, e.m_strBase) << where;
    EXPECT_EQ(a.m_legacyKeys, e.m_legacyKeys) << where;
    EXPECT_EQ(a.m_bUndated, e.m_bUndated) << where;
  }
}

CRssDoc ParseAt(const std::string& text, int limit, std::string* error = nullptr) {
  CRssDoc doc;
  doc.m_strUrl = "http://example.com/feeds/rss.xml";
  doc.SetMaxItems(limit);
  const std::string e = doc.Parse(text);
  if (error) *error = e;
  return doc;
}

// The same text, read as one tree: a node the item search does not take ('<' and a blank is
// an unknown node to TinyXML) stands after the feed.
std::string AsOneTree(const std::string& text) { return text + "\n< read whole >"; }

TEST(ParseByItems, GivesWhatOneTreeGives) {
  std::string many;
  for (int i = 0; i < 700; ++i) {
    const std::string n = std::to_string(i);
    // Dates out of order, some items undated: the trimming as they come must keep the same.
    many += "<item><title>t" + n + "</title><guid>g" + n + "</guid>" +
            (i % 7 == 0 ? std::string()
                        : "<pubDate>Sun, " + std::to_string(1 + (i * 37) % 28) +
                              " Jun 2025 10:00:00 GMT</pubDate>") +
            "</item>";
  }
  // More than a megabyte of items, whose text is given back as they are read, then an item the
  // search cuts short: its text up to a quoted '>' in a declaration, where TinyXML reads on.
  std::string large;
  for (int i = 0; i < 1000; ++i) {
    large += "<item><title>t" + std::to_string(i) + "</title><description>" +
             std::string(1500, 'x') + "</description></item>";
  }
  large +=
      "<item><?xml version=\"x></item><item>\"?><title>trap</title></item>"
      "<link>http://l.example/</link><item><title>last</title></item>";
  struct Case {
    const char* what;
    std::string text;
    int limit;
  } cases[] = {
      {"items with bases, enclosures, media and bare ampersands",
       Feed("<item xml:base=\"/a/\"><title>x &amp; y & z</title><link>p?a=1&b=2</link>"
            "<enclosure url=\"e.mp3\" type=\"audio/mpeg\" length=\"12\"/>"
            "<media:thumbnail url=\"t.png\"/><description>&lt;b&gt;d&lt;/b&gt;</description>"
            "</item><item><title>二</title><guid isPermaLink=\"true\">http://g.example/2</guid>"
            "</item>"),
       INT_MAX},
      {"a description given as markup",
       Feed("<item><description><p>a <b>b</b></p></description>"
            "<title>m</title></item>"),
       INT_MAX},
      {"700 items trimmed to 10", Feed(many), 10},
      {"700 items trimmed to 0", Feed(many), 0},
      // The search takes the quoted value of the declaration for an item; TinyXML does not.
      {"an item cut short after text given back", Feed(large), INT_MAX},
      {"an item inside a declaration's value",
       Feed("<?xml version=\"1><item><title>no</title></item>\"?><item><title>yes</title></item>"),
       INT_MAX},
  };
  for (const Case& c : cases) {
    std::string streamedError;
    std::string wholeError;
    const CRssDoc streamed = ParseAt(c.text, c.limit, &streamedError);
    const CRssDoc whole = ParseAt(AsOneTree(c.text), c.limit, &wholeError);
    EXPECT_EQ(streamedError, "") << c.what;
    EXPECT_EQ(streamedError, wholeError) << c.what;
    ExpectSameDoc(streamed, whole, c.what);
  }
  // The declaration's value held no item.
  ASSERT_EQ(ParseAt(cases[5].text, INT_MAX).GetItemCount(), 1);
  EXPECT_EQ(ParseAt(cases[5].text, INT_MAX).GetItem(0).m_strTitle, "yes");
  const CRssDoc cut = ParseAt(cases[4].text, INT_MAX);
  ASSERT_EQ(cut.GetItemCount(), 1002);
  EXPECT_EQ(cut.GetItem(1000).m_strTitle, "trap");
  EXPECT_EQ(cut.m_info.m_strLink, "http://l.example/");
  EXPECT_EQ(ParseAt(cases[2].text, 10).GetItemCount(), 10);
}

TEST(ParseByItems, EveryFeedFixtureGivesWhatOneTreeGives) {
  int read = 0;
  for (const auto& entry : std::filesystem::directory_iterator(GP_FIXTURES_DIR)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".xml") continue;
    const std::string text = Fixture(name);
    for (const int limit : {INT_MAX, 2}) {
      std::string error;
      std::string wholeError;
      const CRssDoc streamed = ParseAt(text, limit, &error);
      const CRssDoc whole = ParseAt(AsOneTree(text), limit, &wholeError);
      EXPECT_EQ(error, wholeError) << name;
      ExpectSameDoc(streamed, whole, name);
      if (limit == 2 && error.empty() && streamed.GetItemCount() > 0) ++read;
    }
  }
  EXPECT_GE(read, 30);  // the feeds among the fixtures
}

// A broken item, outline or channel is refused as one tree of it would be.
TEST(ParseByItems, ABrokenFeedIsRefusedAsBefore) {
  const std::string item = "<item><title>x</title></item>";
  for (const std::string& text :
       {Feed("<item><title a=b'c'>x</title></item>"), Feed(item + "<link a=b'c'>l</link>"),
        Feed(item).replace(Feed(item).find("</channel>"), 10, "</chanel>")}) {
    std::string error;
    ParseAt(text, INT_MAX, &error);
    std::string wholeError;
    ParseAt(AsOneTree(text), INT_MAX, &wholeError);
    EXPECT_NE(error, "") << text;
    EXPECT_EQ(error, wholeError) << text;
  }
}

}  // namespace
