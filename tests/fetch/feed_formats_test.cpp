// Atom 1.0 and RSS 1.0 feeds read into the channel document RSS 2.0 feeds fill.

#include <gtest/gtest.h>

#include "fetch/url_resolve.h"
#include "platform/code_page.h"
#include "store/rss_doc.h"
#include "support/fixtures.h"

namespace {

// The expected texts in this file are written in UTF-8, while the document holds code-page text,
// so they are converted before comparing.
std::string Cp(const std::string& utf8) { return Utf8ToAnsi(utf8, true); }

CRssDoc ParseAt(const std::string& url, const std::string& text, int limit = INT_MAX) {
  CRssDoc doc;
  // The address and the item limit must be set before Parse, which uses them while it builds the
  // items; relative links are resolved against the address.
  doc.m_strUrl = url;
  doc.SetMaxItems(limit);
  // An ASSERT would not compile here, because it returns without a value and this function returns
  // the document.
  EXPECT_EQ(doc.Parse(text), "");
  return doc;
}

// Texts are in UTF-8 and pass through Cp in ExpectItems, except for pubDate, which is compared as
// it stands.
struct ItemCase {
  const char* title;
  const char* link;
  const char* description;
  const char* author;
  const char* category;
  const char* pubDate;  // null: undated, given the time of parsing
  const char* comments;
};

void ExpectItems(const CRssDoc& doc, const std::vector<ItemCase>& cases, const char* fixture) {
  // Leaves this helper on a wrong count, so GetItem is not asked for an index that does not exist.
  ASSERT_EQ(doc.GetItemCount(), static_cast<int>(cases.size())) << fixture;
  for (size_t i = 0; i < cases.size(); ++i) {
    const ItemCase& c = cases[i];
    const RssItem& item = doc.GetItem(static_cast<int>(i));
    SCOPED_TRACE(std::string(fixture) + " item " + std::to_string(i));
    EXPECT_EQ(item.m_strTitle, Cp(c.title));
    EXPECT_EQ(item.m_strLink, Cp(c.link));
    // The hash is compared with that of the item's own stored link, so a link that was resolved
    // after hashing would show up here.
    EXPECT_EQ(item.m_nLinkHash, LinkHash(item.m_strLink));
    EXPECT_EQ(item.m_strDescription, Cp(c.description));
    EXPECT_EQ(item.m_strAuthor, Cp(c.author));
    EXPECT_EQ(item.m_strCategory, Cp(c.category));
    EXPECT_EQ(item.m_strComments, Cp(c.comments));
    if (c.pubDate) {
      // Dates are stored as the feed wrote them, zone included; they are not converted while
      // parsing.
      EXPECT_EQ(item.m_strPubDate, c.pubDate);
    } else {
      // The time of parsing cannot be known in advance, so the check is only that some date was
      // filled in.
      EXPECT_FALSE(item.m_strPubDate.empty());
    }
    EXPECT_TRUE(item.m_legacyKeys.empty());
    EXPECT_EQ(item.m_bRead, 0);
  }
}

TEST(AtomFeed, HeaderAndEntriesWithBasesAndContentTypes) {
  // No expected link lies on ignored.example: the bases inside the feed go before the address it
  // was read from.
  const CRssDoc doc =
      ParseAt("http://ignored.example/feed", Fixture("atom_xml_base_relative_links.xml"));
  const RssChannelInfo& info = doc.m_info;
  EXPECT_EQ(info.m_strTitle, Cp("砾舟博客"));
  EXPECT_EQ(info.m_strLink, "http://blog.example.com/index.html");  // alternate beats self
  EXPECT_EQ(info.m_strDescription, Cp("<b>每日</b> 笔记"));
  EXPECT_EQ(info.m_strCopyright, Cp("© 2025 某人"));
  EXPECT_EQ(info.m_strGenerator, "Hugo");
  EXPECT_EQ(info.m_strLanguage, "zh-CN");
  EXPECT_EQ(info.m_strLastBuildDate, "");
  // Titles are expected as plain text and descriptions as HTML. The second entry shows both: its
  // title has a bare &, its description &amp;.
  ExpectItems(
      doc,
      {
          {"HTML 正文", "http://blog.example.com/posts/2025/first.html",
           "<p>第一段 &amp; <a href=\"/x\">链接</a></p>", "张三", "随笔、second",
           "2025-05-30T08:00:00Z", "http://blog.example.com/posts/2025/first.html#comments"},
          // Plain text is escaped; the entry names no author, so the feed's stands.
          {"Text & only, updated only", "http://blog.example.com/deep/second.html",
           "1 &lt; 2 &amp; 3 &gt; 2", "站长", "", "2025-05-29T07:00:00+08:00", ""},
          {"An XHTML title", "https://other.example.org/abs?a=1&b=2",
           "<p>Markup <b>kept</b> &amp; whole</p>", "站长", "", nullptr, ""},
          // Content that lies elsewhere gives way to the summary; a related link stands in.
          {"Summary only, undated", "http://blog.example.com/related.html", "short &amp; plain",
           "站长", "", nullptr, ""},
      },
      "atom");
}

TEST(AtomFeed, RelativeLinksWithoutBaseUseTheFeedAddress) {
  const std::string feed =
      "<feed xmlns='http://www.w3.org/2005/Atom'><title>t</title>"
      "<entry><link href='a.html'/></entry><entry><link href='/b'/></entry>"
      "<entry><link href='c'/></entry><rights>after the entries</rights></feed>";
  const CRssDoc doc = ParseAt("http://x.example/blog/atom.xml", feed);
  ASSERT_EQ(doc.GetItemCount(), 3);
  EXPECT_EQ(doc.GetItem(0).m_strLink, "http://x.example/blog/a.html");
  EXPECT_EQ(doc.GetItem(1).m_strLink, "http://x.example/b");
  EXPECT_EQ(doc.GetItem(2).m_strLink, "http://x.example/blog/c");
  // The rights element follows the entries, so reading must go on with the feed's own fields after
  // the last entry.
  EXPECT_EQ(doc.m_info.m_strCopyright, "after the entries");
  // Parsed without an address, relative links stay as written.
  EXPECT_EQ(ParseAt("", feed).GetItem(0).m_strLink, "a.html");
}

TEST(AtomFeed, PrefixedAtomIsReadAndAFeedOutsideTheNamespaceIsNot) {
  // The prefix is bound to the Atom namespace, so a:feed is the same element as an unprefixed feed
  // under a default namespace.
  const CRssDoc doc = ParseAt("",
                              "<a:feed xmlns:a='http://www.w3.org/2005/Atom'><a:title>p</a:title>"
                              "<a:entry><a:title>e</a:title></a:entry></a:feed>");
  EXPECT_EQ(doc.m_info.m_strTitle, "p");
  ASSERT_EQ(doc.GetItemCount(), 1);
  EXPECT_EQ(doc.GetItem(0).m_strTitle, "e");

  // The refused texts are a feed in a foreign namespace, an Atom feed with nothing in it, a prefix
  // that is not bound to any namespace, and an RDF document without a channel.
  const std::string notAtom[] = {
      "<feed xmlns='http://example.com/other'><title>x</title></feed>",
      "<feed xmlns='http://www.w3.org/2005/Atom'/>",
      "<a:feed xmlns='http://www.w3.org/2005/Atom'><a:title>x</a:title></a:feed>",
      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><item/></rdf:RDF>",
  };
  for (const std::string& text : notAtom) {
    CRssDoc refused;
    EXPECT_EQ(refused.Parse(text), Cp("不是有效RSS文件格式。")) << text;
  }
}

TEST(AtomFeed, EveryTruncationIsHandled) {
  // Run under the sanitizers, this shows the markup of XHTML content is never read past the text.
  const std::string file = Fixture("atom_xml_base_relative_links.xml");
  // The loop starts at size 0, so empty text is covered too. Cuts fall on every third byte,
  // whether that is inside a tag, an attribute or a character.
  for (size_t size = 0; size < file.size(); size += 3) {
    CRssDoc doc;
    const std::string error = doc.Parse(file.substr(0, size));
    // Some prefixes may still parse, so success is allowed as well; the only error accepted is the
    // usual message for an invalid file.
    EXPECT_TRUE(error.empty() || error == Cp("不是有效RSS文件格式。")) << size;
  }
}

TEST(Rss10Feed, ChannelImageAndItemsWithDublinCoreFields) {
  // No address is needed, as the links this fixture is expected to yield are all absolute.
  const CRssDoc doc = ParseAt("", Fixture("rss10_dc_fields.xml"));
  const RssChannelInfo& info = doc.m_info;
  EXPECT_EQ(info.m_strTitle, Cp("RDF 频道"));
  EXPECT_EQ(info.m_strLink, "http://rdf.example.jp/");
  EXPECT_EQ(info.m_strDescription, Cp("RSS 1.0 的说明"));
  EXPECT_EQ(info.m_strCopyright, "Copyright 2025");
  EXPECT_EQ(info.m_strLanguage, "ja");
  EXPECT_EQ(info.m_strImageTitle, "logo");
  EXPECT_EQ(info.m_strImageUrl, "http://rdf.example.jp/logo.png");
  EXPECT_EQ(info.m_strImageLink, "http://rdf.example.jp/");
  ExpectItems(doc,
              {
                  {"第一条", "http://rdf.example.jp/1", "<p>正文</p>", "山田", "技术",
                   "2025-05-30T08:00:00+09:00", ""},
                  {"undated", "http://rdf.example.jp/2", "", "", "", nullptr, ""},
              },
              "rss10");
  // The fixture holds two items, so a count of 1 shows that the limit applies to RSS 1.0 as well.
  EXPECT_EQ(ParseAt("", Fixture("rss10_dc_fields.xml"), 1).GetItemCount(), 1);
}

TEST(ResolveUrl, TableOfReferences) {
  struct Case {
    const char* base;
    const char* reference;
    const char* expected;
  } cases[] = {
      {"http://a/b/c/d;p?q", "g", "http://a/b/c/g"},
      {"http://a/b/c/d;p?q", "./g", "http://a/b/c/g"},
      {"http://a/b/c/d;p?q", "g/", "http://a/b/c/g/"},
      {"http://a/b/c/d;p?q", "/g", "http://a/g"},
      {"http://a/b/c/d;p?q", "//g", "http://g"},
      {"http://a/b/c/d;p?q", "?y", "http://a/b/c/d;p?y"},
      {"http://a/b/c/d;p?q", "g?y#s", "http://a/b/c/g?y#s"},
      {"http://a/b/c/d;p?q", "#s", "http://a/b/c/d;p?q#s"},
      {"http://a/b/c/d;p?q", "", "http://a/b/c/d;p?q"},
      {"http://a/b/c/d;p?q", "..", "http://a/b/"},
      {"http://a/b/c/d;p?q", "../../g", "http://a/g"},
      {"http://a/b/c/d;p?q", "../../../g", "http://a/g"},
      {"http://a/b/c/d;p?q", "https://other/x", "https://other/x"},
      {"http://a", "g", "http://a/g"},
      {"", "g", "g"},
      {"relative/base", "g", "g"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveUrl(c.base, c.reference), c.expected) << c.base << " + " << c.reference;
  }
}

}  // namespace
