/*
 * Checks the way from a feed's raw bytes to UTF-8 text. DeclaredEncoding and ContentTypeCharset
 * extract labels, DecideFeedEncoding weighs labels against the bytes, and DecodeFeed converts by
 * that decision. A byte-order mark or a 16/32-bit shape comes first, then the channel's choice,
 * then a usable declaration. Without these, valid UTF-8 goes before the charset the server names,
 * and a guess from the bytes comes last.
 */
#include "fetch/feed_encoding.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/charset_label.h"

namespace {

using namespace std::string_literals;

TEST(DecideFeedEncoding, TableOfCases) {
  // The last character ends in the byte 46, a plain ASCII letter. UTF-8 needs a continuation byte
  // after E9, so the text cannot pass for UTF-8.
  const std::string gbk = "\xD6\xD0\xCE\xC4\xE9\x46";  // 中文镕: valid GB18030, not UTF-8
  const std::string utf8 = "\xE4\xB8\xAD caf\xC3\xA9";
  // The blank after E9 is neither a UTF-8 continuation byte nor a possible second byte in GB18030,
  // so both checks fail on it.
  const std::string latin1 = "caf\xE9 <";  // neither UTF-8 nor GB18030
  auto body = [](const std::string& text) { return "<rss><title>" + text + "</title></rss>"; };
  auto declared = [&](const std::string& label, const std::string& text) {
    return "<?xml version=\"1.0\" encoding=\"" + label + "\"?>" + body(text);
  };
  // In these rows keep is true only where a label, declared or served, names the GBK family;
  // GB18030 reached by looking at the bytes gives false. A declared UTF-8 is dropped for bytes
  // that read as GBK, but stands when they fit neither. Rows with NUL bytes need the s suffix,
  // since a string made from a plain literal would end at the first NUL.
  struct Case {
    std::string what;
    std::string bytes;
    std::string http;
    std::string charset;
    bool keep;
  } cases[] = {
      {"UTF-16LE mark", "\xFF\xFE<\0r\0"s, "", "UTF-16LE", false},
      {"UTF-16BE mark", "\xFE\xFF\0<\0r"s, "", "UTF-16BE", false},
      {"UTF-32LE mark", "\xFF\xFE\0\0<\0\0\0"s, "", "UTF-32LE", false},
      {"UTF-16LE <?xml", "<\0?\0x\0m\0l\0 \0"s, "gbk", "UTF-16LE", false},
      {"UTF-16BE <?xml", "\0<\0?\0x\0m\0l\0 "s, "", "UTF-16BE", false},
      {"UTF-32BE <?xml", "\0\0\0<\0\0\0?\0\0\0x\0\0\0m\0\0\0l"s, "", "UTF-32BE", false},
      {"gb2312 keeps the bytes", declared("gb2312", gbk), "utf-8", "GB18030", true},
      {"GB is GBK, not ISO646-GB", declared("GB", gbk), "", "GB18030", true},
      {"csgb2312 is GBK", declared("csgb2312", gbk), "", "GB18030", true},
      {"cp936", declared("CP936", gbk), "", "GB18030", true},
      {"utf-8", declared("utf-8", utf8), "", "UTF-8", false},
      {"utf8", declared("utf8", utf8), "", "UTF-8", false},
      {"UTF-8 mark", "\xEF\xBB\xBF" + declared("gb2312", utf8), "", "UTF-8", false},
      {"declared UTF-8 but GBK", declared("utf-8", gbk), "", "GB18030", false},
      {"declared UTF-8, neither", declared("utf-8", latin1), "", "UTF-8", false},
      {"big5", declared(" Big5 ", "x"), "", "BIG5-HKSCS", false},
      {"euc-kr", declared("EUC-KR", "x"), "", "CP949", false},
      {"shift_jis", declared("Shift_JIS", "x"), "", "CP932", false},
      {"iso-8859-1", declared("ISO-8859-1", latin1), "", "CP1252", false},
      {"us-ascii", declared("us-ascii", "x"), "", "CP1252", false},
      {"16-bit label on 8-bit bytes", declared("utf-16", utf8), "", "UTF-8", false},
      {"unknown label, UTF-8", declared("klingon", utf8), "big5", "UTF-8", false},
      {"unknown label, GBK", declared("klingon", gbk), "", "GB18030", false},
      {"no declaration, UTF-8", body(utf8), "iso-8859-1", "UTF-8", false},
      {"bare declaration, GBK", "<?xml version=\"1.0\"?>" + body(gbk), "", "GB18030", false},
      {"bare declaration, GBK served UTF-8", "<?xml version=\"1.0\"?>" + body(gbk), "utf-8",
       "GB18030", false},
      {"no declaration, served windows-1252", body(latin1), "windows-1252", "CP1252", false},
      {"no declaration, served big5", body(gbk), "big5", "BIG5-HKSCS", false},
      {"no declaration, served gbk", body(latin1), "gbk", "GB18030", true},
      {"no declaration, served UTF-16", body(gbk), "utf-16", "GB18030", false},
      {"no declaration, GBK", body(gbk), "", "GB18030", false},
      {"no declaration, neither", body(latin1), "", "UTF-8", false},
      {"mostly GBK", body(gbk + gbk + "\xFF"), "", "GB18030", false},
      {"only up to the first NUL", body(utf8) + "\0\xD6"s, "", "UTF-8", false},
      {"<?xml-stylesheet is no declaration", "<?xml-stylesheet encoding=\"gbk\"?>" + body(utf8), "",
       "UTF-8", false},
  };
  for (const Case& c : cases) {
    const FeedEncoding e = DecideFeedEncoding(c.bytes, c.http);
    // Wrapped in std::string so that the text of the names is compared, whatever type the field
    // has.
    EXPECT_EQ(std::string(e.charset), c.charset) << c.what;
    EXPECT_EQ(e.keepUndecodable, c.keep) << c.what;
  }
}

// A channel's choice stands in for the declaration, the server and the guess; only a byte-order
// mark or a 16/32-bit shape of the bytes still decides.
TEST(DecideFeedEncoding, ChannelChoiceOverridesDeclarationServerAndGuess) {
  const std::string gbk = "\xD6\xD0\xCE\xC4\xE9\x46";
  const std::string utf8 = "\xE4\xB8\xAD caf\xC3\xA9";
  auto declared = [](const std::string& label, const std::string& text) {
    return "<?xml version=\"1.0\" encoding=\"" + label + "\"?><rss>" + text + "</rss>";
  };
  // An explicit choice of UTF-8 holds even for GBK bytes, while a mere declaration of UTF-8 gives
  // way to them in the table above. An empty or unknown choice falls back to the automatic
  // decision, so a gb2312 declaration counts again.
  struct Case {
    std::string what;
    std::string bytes;
    std::string http;
    std::string chosen;
    std::string charset;
    bool keep;
  } cases[] = {
      {"UTF-8 over a gb2312 declaration", declared("gb2312", utf8), "gbk", "UTF-8", "UTF-8", false},
      {"UTF-8 chosen for GBK bytes stays UTF-8", declared("utf-8", gbk), "", "UTF-8", "UTF-8",
       false},
      {"GB18030 over a UTF-8 declaration", declared("utf-8", gbk), "", "GB18030", "GB18030", true},
      {"Big5 over a served charset", "<rss/>", "utf-8", "Big5", "BIG5-HKSCS", false},
      {"windows-1252 over valid UTF-8", declared("utf-8", utf8), "", "windows-1252", "CP1252",
       false},
      {"automatic", declared("gb2312", utf8), "", "", "GB18030", true},
      {"an unknown choice is automatic", declared("gb2312", utf8), "", "klingon", "GB18030", true},
      {"a UTF-8 mark still decides", "\xEF\xBB\xBF" + declared("gb2312", utf8), "", "GB18030",
       "UTF-8", false},
      {"a UTF-16 mark still decides", "\xFF\xFE<\0r\0"s, "", "UTF-8", "UTF-16LE", false},
  };
  for (const Case& c : cases) {
    const FeedEncoding e = DecideFeedEncoding(c.bytes, c.http, c.chosen);
    EXPECT_EQ(std::string(e.charset), c.charset) << c.what;
    EXPECT_EQ(e.keepUndecodable, c.keep) << c.what;
  }
}

TEST(DecodeFeed, WideFeedsAreCutAtTheirFirstNulCharacter) {
  // In 16-bit units this is the mark, <, r, NUL and x. The cut has to go by whole characters: the
  // second byte of < is already zero, and stopping at the first zero byte would lose the r.
  const std::string bytes = "\xFF\xFE<\0r\0\0\0x\0"s;
  // The UTF-16 mark is not dropped but comes out as the UTF-8 mark EF BB BF. A copy is passed
  // because the other argument reads the same bytes.
  EXPECT_EQ(DecodeFeed(std::string(bytes), DecideFeedEncoding(bytes, "")), "\xEF\xBB\xBF<r");
}

TEST(DecodeFeed, UndecodableBytesBecomeReplacementCharacters) {
  const std::string big5 = "\xA4\xA4\xFF";  // 中, then a byte Big5 lacks
  // The decision is taken from a declaration alone, and the bytes decoded below carry none, so
  // only DecodeFeed is under test here.
  FeedEncoding e = DecideFeedEncoding("<?xml version='1.0' encoding='big5'?>", "");
  // The one bad byte FF becomes one U+FFFD, written EF BF BD, and the character before it is
  // unharmed.
  EXPECT_EQ(DecodeFeed(std::string(big5), e), "\xE4\xB8\xAD\xEF\xBF\xBD");
}

TEST(DeclaredEncoding, ReadsTheEncodingOfTheDeclaration) {
  // A mark and blanks may come before the declaration, and the names match in any letter case, but
  // the value must be quoted and is returned as written. An encoding attribute on a later element
  // does not count.
  struct Case {
    const char* text;
    const char* encoding;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"gbk\"?>", "gbk"},
      {"\xEF\xBB\xBF\n <?xml version='1.0' encoding = 'Big5' ?>", "Big5"},
      {"<?XML version=\"1.0\" ENCODING=\"utf-8\"?>", "utf-8"},
      {"<?xml version=\"1.0\"?><a encoding=\"gbk\"/>", ""},
      {"<rss encoding=\"gbk\">", ""},
      {"<?xml version=\"1.0\" encoding=gbk?>", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DeclaredEncoding(c.text), c.encoding) << c.text;
}

TEST(ContentTypeCharset, TakesTheParameter) {
  EXPECT_EQ(ContentTypeCharset("text/xml; charset=big5"), "big5");
  // The parameter's name matches in any letter case, the quotes are removed, and the value ends
  // before the next parameter.
  EXPECT_EQ(ContentTypeCharset("text/xml;Charset=\"UTF-8\"; q=1"), "UTF-8");
  EXPECT_EQ(ContentTypeCharset("application/rss+xml"), "");
  EXPECT_EQ(ContentTypeCharset(""), "");
}

}  // namespace
