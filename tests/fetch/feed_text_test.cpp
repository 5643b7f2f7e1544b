// The texts of feeds as servers really publish them: encodings, ampersands and entities,
// markup in descriptions, DOCTYPE subsets.

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "store/item_identity.h"
#include "store/rss_doc.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace {

// Expected texts are written in UTF-8 here, while the document's fields hold the ANSI code page,
// so they are converted before comparing.
std::string Cp(const std::string& utf8) { return Utf8ToAnsi(utf8, true); }

// Parse returns an empty string on success. A failure is recorded with EXPECT because ASSERT
// cannot be used in a function that returns a value, so the caller still gets the document and has
// to check the item count before it indexes.
CRssDoc ParseOk(const std::string& text, const std::string& contentType = "") {
  CRssDoc doc;
  EXPECT_EQ(doc.Parse(text, contentType), "");
  return doc;
}

// The rows set the XML declaration, the HTTP charset and the bytes themselves against each other.
// For example, undeclared_utf8.xml is passed with ISO-8859-1 and still has to give Chinese, which
// that charset cannot express, so the header does not have the last word.
TEST(FeedText, EveryEncodingReadsRight) {
  struct Case {
    const char* fixture;
    const char* contentType;
    const char* title;  // UTF-8
  } cases[] = {
      {"utf8_bare_declaration.xml", "", "中文 café"},
      {"utf8_without_hyphen_declared.xml", "", "中文频道"},
      {"big5_declared.xml", "", "繁體中文標題"},
      {"euc_kr_declared.xml", "", "한국어 제목"},
      {"shift_jis_declared.xml", "", "日本語のタイトル"},
      {"iso8859_1_with_character_references.xml", "", "café 😀 中"},
      {"windows1252_undeclared.xml", "text/xml; charset=windows-1252", "café €"},
      {"undeclared_utf8.xml", "text/xml; charset=ISO-8859-1", "中文频道"},
      {"declaration_without_encoding_gbk.xml", "text/xml; charset=utf-8", "中文频道"},
      {"gbk_undeclared.xml", "", "中文 镕喆"},
      {"gbk_declared_utf8.xml", "", "中文 镕喆"},
      {"utf16le_with_bom.xml", "", "中文 café 😀"},
      {"utf16be_with_bom.xml", "", "中文 café 😀"},
      {"utf16le_without_bom.xml", "", "中文 café 😀"},
      {"utf16be_without_bom.xml", "", "中文 café 😀"},
      {"gb_label.xml", "", "中文 镕喆"},
      {"csgb2312_label.xml", "", "中文 镕喆"},
      {"gb2312_declared_gbk_titles.xml", "", "中文频道"},
      {"unknown_encoding_name.xml", "", "中文 café"},
  };
  for (const Case& c : cases) {
    CRssDoc doc = ParseOk(Fixture(c.fixture), c.contentType);
    EXPECT_EQ(doc.m_info.m_strTitle, Cp(c.title)) << c.fixture;
    // GetItem(0) needs this check first; a failure here ends the whole test, so the rows after it
    // are not tried.
    ASSERT_EQ(doc.GetItemCount(), 1) << c.fixture;
    EXPECT_EQ(doc.GetItem(0).m_strLink, "http://example.com/1") << c.fixture;
  }
}

// The same bytes are parsed twice, once with the encoding left to Parse and once with it chosen,
// so the difference between the titles comes from m_strEncoding alone.
TEST(FeedText, ChosenEncodingReadsAFeedThatDeclaresTheWrongOne) {
  const std::string file = Fixture("gb2312_declared_utf8.xml");
  CRssDoc automatic;
  ASSERT_EQ(automatic.Parse(file), "");
  EXPECT_NE(automatic.m_info.m_strTitle, Cp("中文 镕喆"));  // the declaration is believed

  CRssDoc chosen;
  // Has to be set before Parse, which does the decoding.
  chosen.m_strEncoding = "UTF-8";
  ASSERT_EQ(chosen.Parse(file), "");
  EXPECT_EQ(chosen.m_info.m_strTitle, Cp("中文 镕喆"));
  ASSERT_EQ(chosen.GetItemCount(), 1);
  EXPECT_EQ(chosen.GetItem(0).m_strTitle, Cp("中文 镕喆"));
}

TEST(FeedText, GbkTextIsKeptByteForByte) {
  // A gb2312 feed with characters only GBK has: the bytes of the file, not a conversion.
  const std::string file = Fixture("gb2312_declared_gbk_titles.xml");
  const CRssDoc doc = ParseOk(file);
  // 13 is the length of "<description>", so open is the first byte of the text of the first
  // description in the file.
  const size_t open = file.find("<description>") + 13;
  // The raw text ends before the first " &#" of the file, since a character reference is replaced
  // when read and could not match its bytes. That reference has to stand after open, or the length
  // would wrap around.
  const std::string raw = file.substr(open, file.find(" &#") - open);
  // Compares just the first raw.size() bytes, and without Cp, because a conversion could hide a
  // changed byte.
  EXPECT_EQ(doc.m_info.m_strDescription.compare(0, raw.size(), raw), 0);
}

TEST(FeedText, AmpersandsAndEntities) {
  const CRssDoc doc = ParseOk(Fixture("ampersands_and_entities.xml"));
  EXPECT_EQ(doc.m_info.m_strTitle, "Q&A & more");
  ASSERT_EQ(doc.GetItemCount(), 2);
  const RssItem& item = doc.GetItem(0);
  EXPECT_EQ(item.m_strTitle, Cp("testing \u00A0 entity — café … &doesnotexist; <b>"));
  EXPECT_EQ(item.m_strLink, "http://example.com/read?a=1&b=2&c");
  EXPECT_EQ(item.m_nLinkHash, LinkHash("http://example.com/read?a=1&b=2&c"));
  // The key of the link with its bare ampersands dropped: "a=1&b=2&c" becomes "a=1b=2c". Merge can
  // use it to recognise an item stored under that spelling.
  EXPECT_EQ(item.m_legacyKeys,
            std::vector<std::string>{LinkKey("http://example.com/read?a=1b=2c")});
  EXPECT_EQ(item.m_strDescription, Cp("AT&T 'x' \uFFFD A"));

  const RssItem& cdata = doc.GetItem(1);
  EXPECT_EQ(cdata.m_strTitle, " A & B &nbsp; ");  // CDATA stays exactly as written
  EXPECT_EQ(cdata.m_strLink, "http://example.com/read?a=1&b=2");
  EXPECT_TRUE(cdata.m_legacyKeys.empty());  // escaped properly: read the same before
}

TEST(FeedText, DescriptionsHoldingElementsKeepTheirMarkup) {
  const CRssDoc doc = ParseOk(Fixture("markup_description.xml"));
  EXPECT_EQ(doc.m_info.m_strDescription, "Channel <i>intro</i>");
  EXPECT_EQ(doc.m_info.m_strImageDescription, "Image");  // other fields keep the first text
  ASSERT_EQ(doc.GetItemCount(), 3);
  // Markup is kept as source: &amp; in the address stays escaped, and the CDATA section and the
  // nested description element come through with their tags.
  EXPECT_EQ(doc.GetItem(0).m_strDescription,
            Cp("Intro <b>x</b> and <a href=\"http://e/?a=1&amp;b=2\">a link</a> "
               "<![CDATA[<kept> & ]]><description>nested</description> — end"));
  EXPECT_EQ(doc.GetItem(1).m_strDescription, "plain & text");
  EXPECT_EQ(doc.GetItem(2).m_strDescription, "<p>cdata</p>");
  EXPECT_EQ(doc.GetItem(2).m_strTitle, "three");
}

TEST(FeedText, DoctypeSubsetIsSkippedUnexpanded) {
  const CRssDoc doc = ParseOk(Fixture("doctype_internal_subset.xml"));
  // The reference &big; stays as literal text, so an entity declared in the subset cannot make the
  // text grow, while the no-break space is still decoded.
  EXPECT_EQ(doc.m_info.m_strTitle, Cp("subset &big; \u00A0x"));
}

TEST(FeedText, CharacterReferencesNeverPutANulIntoTheText) {
  const CRssDoc doc = ParseOk(
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><rss><channel><title>a&#0;b&#x110000;"
      "&#xD800;&#99999999999999999999;</title></channel></rss>");
  // One U+FFFD stands for each bad reference: zero, 0x110000 (one past the last code point), the
  // lone surrogate D800, and a number far out of range.
  EXPECT_EQ(doc.m_info.m_strTitle, Cp("a\uFFFDb\uFFFD\uFFFD\uFFFD"));
}

TEST(FeedText, ADataFileOfTheOldReadingMergesWithTheNewOne) {
  // Stored as earlier versions read the feed: every bare '&' of the links dropped.
  CRssDoc old = ParseOk(Fixture("ampersands_and_entities.xml"));
  for (RssItem& item : old.m_items) {
    if (!item.m_legacyKeys.empty()) item.m_strLink = item.m_legacyKeys[0].substr(1);
    // The hash has to follow the rewritten link, or the stored item would carry the hash of the
    // new spelling and match too easily.
    item.m_nLinkHash = LinkHash(item.m_strLink);
  }
  // The read mark shows later whether the stored item survived or was replaced by the fresh one.
  old.MarkRead(0);
  TempDir dir;
  ASSERT_EQ(old.WriteDataFile(dir.File("data")), "");
  CRssDoc stored;
  ASSERT_EQ(stored.ReadDataFile(dir.File("data")), "");

  const CRssDoc fresh = ParseOk(Fixture("ampersands_and_entities.xml"));
  RssItemArray newItems;
  stored.Merge(fresh, newItems);
  // Both fresh items found their stored counterparts; an unmatched one would turn up here as new.
  EXPECT_TRUE(newItems.empty());
  ASSERT_EQ(stored.GetItemCount(), 2);
  // The matched item takes over the link and hash of the fresh reading but keeps its own read
  // mark.
  EXPECT_EQ(stored.GetItem(0).m_strLink, "http://example.com/read?a=1&b=2&c");
  EXPECT_EQ(stored.GetItem(0).m_nLinkHash, LinkHash("http://example.com/read?a=1&b=2&c"));
  EXPECT_EQ(stored.GetItem(0).m_bRead, 1);
  EXPECT_EQ(stored.GetItem(1).m_strLink, "http://example.com/read?a=1&b=2");
  EXPECT_EQ(stored.GetItem(1).m_bRead, 0);
}

}  // namespace
