#include <ctime>
#include <regex>

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "store/date_time.h"
#include "store/item_time.h"
#include "store/rss_doc.h"
#include "support/data_file_bytes.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace {

std::string Cp(const std::string& utf8) { return Utf8ToAnsi(utf8, true); }

const std::string kUtf8Decl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

std::string Feed(const std::string& channelBody, const std::string& declaration = kUtf8Decl) {
  return declaration + "<rss version=\"2.0\"><channel>" + channelBody + "</channel></rss>";
}

std::string NotRss() { return Cp("不是有效RSS文件格式。"); }

CRssDoc ParseOk(const std::string& text, int limit = INT_MAX) {
  CRssDoc doc;
  doc.SetMaxItems(limit);
  EXPECT_EQ(doc.Parse(text), "");
  return doc;
}

TEST(ParseEncoding, ReadsEveryDeclarationTheSameWay) {
  // Whatever the file's encoding, the document holds the same code-page text, and character
  // references decode to the right character (also outside GBK).
  const std::string title = Cp("中文频道");
  const std::string description = Cp("朱镕基 与 吉喆 中文 \xF0\x9F\x98\x80");
  for (const char* fixture :
       {"gb2312_declared_gbk_titles.xml", "utf8_declared_chinese_titles.xml", "undeclared_utf8.xml",
        "utf8_with_bom.xml", "declaration_without_encoding_gbk.xml"}) {
    CRssDoc doc = ParseOk(Fixture(fixture));
    EXPECT_EQ(doc.m_info.m_strTitle, title) << fixture;
    EXPECT_EQ(doc.m_info.m_strDescription, description) << fixture;
    ASSERT_EQ(doc.GetItemCount(), 1) << fixture;
    EXPECT_EQ(doc.GetItem(0).m_strTitle, Cp("第一条新闻")) << fixture;
  }
}

TEST(ParseEncoding, GbkTitlesAreKeptByteForByte) {
  const std::string file = Fixture("gb2312_declared_gbk_titles.xml");
  CRssDoc doc = ParseOk(file);
  EXPECT_NE(file.find("<title>" + doc.m_info.m_strTitle + "</title>"), std::string::npos);
}

TEST(ParseEncoding, Utf8WithoutHyphenIsUtf8) {
  CRssDoc doc = ParseOk(Fixture("utf8_without_hyphen_declared.xml"));
  EXPECT_EQ(doc.m_info.m_strTitle, Cp("中文频道"));
}

TEST(ParseEncoding, InvalidBytesInACodePageFeedAreKeptAsTheyAre) {
  CRssDoc doc =
      ParseOk(Feed("<title>\xD6\xD0\xFF!</title>", "<?xml version=\"1.0\" encoding=\"gbk\"?>"));
  EXPECT_EQ(doc.m_info.m_strTitle, "\xD6\xD0\xFF!");
}

TEST(ParseEncoding, InvalidBytesInAUtf8FeedBecomeReplacementCharacters) {
  CRssDoc doc =
      ParseOk(Feed("<title>a\xFF"
                   "b</title>"));
  EXPECT_EQ(doc.m_info.m_strTitle,
            "a\x84\x31\xA4\x37"
            "b");  // U+FFFD
}

TEST(ParseErrors, RefuseTextsWithoutTheSkeletonAndLeaveTheDocument) {
  const std::string cases[] = {
      "",
      "not xml at all",
      "<rss><channel><title>unclosed</channel></rss>",
      "<RSS><channel><title>x</title></channel></RSS>",
      "<rss><Channel><title>x</title></Channel></rss>",
      "<rss><channel></channel></rss>",
      "<rss><channel>only text</channel></rss>",
      "<feed><title>atom</title></feed>",
      // The library stops at an unclosed DOCTYPE without flagging an error.
      "<!DOCTYPE rss [<!ENTITY e \"x\"><rss><channel><title>&e;</title></channel></rss>",
      std::string(100000, ' ') + "<rss>",
  };
  for (const std::string& text : cases) {
    CRssDoc doc;
    doc.m_info.m_strTitle = "kept";
    RssItem item;
    item.m_strLink = "kept";
    doc.AddItem(item);
    EXPECT_EQ(doc.Parse(text), NotRss()) << text.substr(0, 60);
    EXPECT_EQ(doc.m_info.m_strTitle, "kept");
    EXPECT_EQ(doc.GetItemCount(), 1);
  }
}

TEST(ParseErrors, DeepNestingIsRefusedBeforeTheLibrarySeesIt) {
  std::string deep;
  for (int i = 0; i < 100000; ++i)
    deep += "<x>";
  for (int i = 0; i < 100000; ++i)
    deep += "</x>";
  CRssDoc doc;
  EXPECT_EQ(doc.Parse(Feed("<title>t</title>" + deep)), NotRss());
}

TEST(ParseErrors, TextEndsAtItsFirstNul) {
  const std::string good = Feed("<title>a</title>");
  CRssDoc doc = ParseOk(good + std::string("\0<garbage", 9));
  EXPECT_EQ(doc.m_info.m_strTitle, "a");
  CRssDoc cut;
  EXPECT_EQ(cut.Parse(std::string("<rss><channel><title>a\0</title></channel></rss>", 47)),
            NotRss());
}

TEST(ParseErrors, EveryTruncationOfAFeedIsHandled) {
  // Run under the sanitizers, this shows the library never reads past the text.
  for (const char* fixture : {"item_field_quirks.xml", "gb2312_declared_gbk_titles.xml"}) {
    const std::string file = Fixture(fixture);
    for (size_t size = 0; size < file.size(); ++size) {
      CRssDoc doc;
      const std::string error = doc.Parse(file.substr(0, size));
      EXPECT_TRUE(error.empty() || error == NotRss()) << size;
    }
  }
}

// A generated corpus feed (declared gb2312, GBK-only characters, CDATA and escaped HTML) and the
// data file that parsing it writes, up to its extension block (which holds the time of the
// parse): the same bytes, so that a change of the parser shows as a change of this file.
TEST(ParseRss20, CorpusFeedWritesTheDataFileOfItsFixture) {
  CRssDoc doc;
  doc.m_strUrl = "http://corpus.example/feed_000.xml";
  doc.SetMaxItems(500);
  ASSERT_EQ(doc.Parse(Fixture("corpus_gb2312_feed_rss20.xml")), "");
  TempDir dir;
  ASSERT_EQ(doc.WriteDataFile(dir.File("data")), "");
  EXPECT_EQ(WithoutExtensions(ReadFileBytes(dir.File("data"))),
            Fixture("corpus_gb2312_feed_rss20.data"));
}

// A feed that lists its items oldest first: the limit keeps the newest (an undated item counts
// as fetched now), in feed order, and every element after the items is still read.
TEST(ParseItemLimit, KeepsTheNewestWhereverTheyStand) {
  struct Case {
    int limit;
    std::vector<std::string> titles;
  } cases[] = {
      {3, {"undated", "4", "5"}},
      {5, {"2", "undated", "3", "4", "5"}},
      {100, {"1", "2", "undated", "3", "4", "5"}},
      {0, {}},
  };
  for (const Case& c : cases) {
    const CRssDoc doc = ParseOk(Fixture("oldest_first_items.xml"), c.limit);
    std::vector<std::string> titles;
    for (const RssItem& item : doc.m_items)
      titles.push_back(item.m_strTitle);
    EXPECT_EQ(titles, c.titles) << c.limit;
    EXPECT_EQ(doc.m_info.m_strImageUrl, "http://x/logo.png") << c.limit;
    EXPECT_EQ(doc.m_info.m_strCopyright, "late") << c.limit;
  }
}

TEST(ParseItemLimit, ImageBeforeTheItemsIsRead) {
  CRssDoc doc = ParseOk(Fixture("image_before_items.xml"), 3);
  EXPECT_EQ(doc.GetItemCount(), 3);
  const RssChannelInfo& info = doc.m_info;
  EXPECT_EQ(info.m_strImageTitle, "logo");
  EXPECT_EQ(info.m_strImageUrl, "http://x/logo.png");
  EXPECT_EQ(info.m_strImageLink, "http://x/");
  EXPECT_EQ(info.m_strImageWidth, "88");
  EXPECT_EQ(info.m_strImageHeight, "31");
  EXPECT_EQ(info.m_strImageDescription, "d");
}

TEST(ParseItemLimit, ItemsAlreadyHeldCountAgainstTheLimit) {
  CRssDoc doc;
  doc.SetMaxItems(4);
  RssItem held;
  held.m_strLink = "held";
  held.m_strPubDate = "Sun, 31 Dec 2023 08:00:00 GMT";
  doc.AddItem(held);
  ASSERT_EQ(doc.Parse(Fixture("oldest_first_items.xml")), "");
  ASSERT_EQ(doc.GetItemCount(), 4);
  EXPECT_EQ(doc.GetItem(0).m_strLink, "http://x/undated");
  EXPECT_EQ(doc.GetItem(3).m_strLink, "http://x/5");

  doc.SetMaxItems(7);
  doc.RemoveAllItems();
  doc.AddItem(held);
  ASSERT_EQ(doc.Parse(Fixture("oldest_first_items.xml")), "");
  ASSERT_EQ(doc.GetItemCount(), 7);
  EXPECT_EQ(doc.GetItem(0).m_strLink, "held");  // parsed items follow those held
}

TEST(ParseFields, ItemQuirks) {
  CRssDoc doc = ParseOk(Fixture("item_field_quirks.xml"));
  ASSERT_EQ(doc.GetItemCount(), 5);
  const RssItem& cdata = doc.GetItem(0);
  EXPECT_EQ(cdata.m_strTitle, " A & B ");  // CDATA keeps its blanks
  EXPECT_EQ(cdata.m_strLink, "http://example.com/spaced");
  EXPECT_EQ(cdata.m_nLinkHash, LinkHash("http://example.com/spaced"));
  EXPECT_EQ(cdata.m_strPubDate, "");  // an empty pubDate stays empty
  EXPECT_EQ(cdata.m_strDescription, "several blanks and a line break");
  EXPECT_EQ(cdata.m_strAuthor, "me");
  EXPECT_EQ(cdata.m_strCategory, "cat");
  EXPECT_EQ(cdata.m_strComments, "http://c/");
  EXPECT_EQ(cdata.m_strSubject, "subj");
  EXPECT_EQ(cdata.m_bRead, 0);

  const RssItem& undated = doc.GetItem(1);
  EXPECT_EQ(undated.m_strTitle, "second title wins");
  EXPECT_FALSE(undated.m_strPubDate.empty());

  EXPECT_EQ(doc.GetItem(2).m_strTitle, "Hello");
  EXPECT_EQ(doc.GetItem(3).m_strTitle, "First");  // only the first text node counts

  const RssItem& empty = doc.GetItem(4);
  EXPECT_EQ(empty.m_strLink, "");
  EXPECT_EQ(empty.m_nLinkHash, 0);
  EXPECT_EQ(empty.m_strPubDate, undated.m_strPubDate);
}

TEST(ParseFields, OrdinaryTextIsCondensedAndTrimmed) {
  CRssDoc doc = ParseOk(Feed("<item><title>  A &amp; B  </title></item>"));
  EXPECT_EQ(doc.GetItem(0).m_strTitle, "A & B");
}

TEST(ParseFields, HeaderSlots) {
  CRssDoc doc = ParseOk(Fixture("item_field_quirks.xml"));
  EXPECT_EQ(doc.m_info.m_strWebMaster, "later wins");  // category shares webMaster's slot
  EXPECT_EQ(doc.m_info.m_strGenerator, "");
  CRssDoc all = ParseOk(
      Feed("<title>t</title><link>l</link><description>d</description><copyright>c</copyright>"
           "<generator>g</generator><category>c1</category><webMaster>w</webMaster>"
           "<language>zh-cn</language><lastBuildDate>b</lastBuildDate><ttl>30</ttl>"
           "<title>t2</title><unknown>u</unknown>"));
  const RssChannelInfo& i = all.m_info;
  EXPECT_EQ(i.m_strTitle, "t2");
  EXPECT_EQ(i.m_strLink, "l");
  EXPECT_EQ(i.m_strDescription, "d");
  EXPECT_EQ(i.m_strCopyright, "c");
  EXPECT_EQ(i.m_strGenerator, "g");
  EXPECT_EQ(i.m_strWebMaster, "w");
  EXPECT_EQ(i.m_strLanguage, "zh-cn");
  EXPECT_EQ(i.m_strLastBuildDate, "b");
  EXPECT_EQ(i.m_strTtl, "30");
  EXPECT_EQ(i.m_strReserved, "");
}

TEST(ParseFields, FontTagAroundTheWholeTitleIsRemoved) {
  struct Case {
    const char* title;  // as the feed writes it, escaped
    const char* expected;
  } cases[] = {
      {"&lt;font color=\"#FF0000\"&gt;Hello&lt;/font&gt;", "Hello"},
      {"<![CDATA[<FONT face=x>Hi</Font>]]>", "Hi"},
      {"a &lt;font&gt;b&lt;/font&gt;", "a <font>b</font>"},
      {"&lt;font&gt;b&lt;/font&gt; tail", "<font>b</font> tail"},
      {"&lt;font&gt;&lt;/font&gt;", ""},
      {"&lt;font&lt;/font&gt;", ""},
  };
  for (const Case& c : cases) {
    CRssDoc doc = ParseOk(Feed(std::string("<item><title>") + c.title + "</title></item>"));
    EXPECT_EQ(doc.GetItem(0).m_strTitle, c.expected) << c.title;
  }
}

TEST(ParseFields, UndatedItemsGetTheTimeOfParsing) {
  const std::time_t before = std::time(nullptr);
  CRssDoc doc = ParseOk(Feed("<item><link>x</link></item>"));
  const std::time_t after = std::time(nullptr);
  const std::string& date = doc.GetItem(0).m_strPubDate;
  EXPECT_TRUE(
      std::regex_match(date, std::regex("(Sun|Mon|Tue|Wed|Thu|Fri|Sat), \\d\\d "
                                        "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \\d{4} "
                                        "\\d\\d:\\d\\d:\\d\\d")))
      << date;
  // It reads back as local time: the display form of the moment of parsing.
  const std::string shown = FormatItemTime(date);
  EXPECT_TRUE(shown == FormatDisplayTime(LocalDateTime(before)) ||
              shown == FormatDisplayTime(LocalDateTime(after)))
      << shown;
}

}  // namespace
