// The item page shows what the feed wrote: the template's words inside a value stay as written,
// titles and names are text, addresses keep their '&', relative addresses start from the feed,
// and enclosures and pictures are shown.

#include "shell/item_page.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "store/rss_doc.h"

namespace {

// Turns a UTF-8 literal into the code page the item's fields are held in. RenderItemPage answers
// in that code page too, so the page goes back through AnsiToUtf8 before it is compared with the
// UTF-8 literals below.
std::string Cp(const std::string& utf8) { return Utf8ToAnsi(utf8, true); }

// One row of the table: the fields of an item, then the pieces of HTML its page must and must not
// hold.
struct PageCase {
  const char* what;
  const char* title;
  const char* description;
  const char* link;
  const char* extra;  // "enclosure", "thumbnail", "base", "bidi" or empty
  std::vector<std::string> present;
  // These catch the wrong result itself. In the first row "2024/01/03 08:00 names" would appear if
  // the TIME of the title were replaced by the item's time.
  std::vector<std::string> absent;
};

TEST(ItemPage, ShowsWhatTheFeedWrote) {
  const PageCase cases[] = {
      {"a title of template words",
       "TIME names its Person of the Year",
       "d",
       "http://example.com/x",
       "",
       {"<title>TIME names its Person of the Year</title>",
        "<span class=\"f16\">TIME names its Person of the Year<br>"},
       {"2024/01/03 08:00 names"}},
      {"title and text naming the link and the author",
       "LINK Mobility hires an AUTHOR",
       "见 LINK，DESCRIPTION",
       "http://example.com/x",
       "",
       {"<title>LINK Mobility hires an AUTHOR</title>", "id=zoom>见 LINK，DESCRIPTION<"},
       {"http://example.com/x Mobility", "张三</title>"}},
      {"a title holding markup is text",
       "Text <b> not bold",
       "d",
       "http://example.com/x",
       "",
       {"<title>Text &lt;b&gt; not bold</title>", ">Text &lt;b&gt; not bold<br>"},
       {"<b>"}},
      {"a title that would be a picture",
       "<img src=x>",
       "d",
       "http://example.com/x",
       "",
       {"&lt;img src=x&gt;"},
       {"<img src=x>"}},
      {"a link holding entities' names",
       "t",
       "d",
       "http://example.com/?a=1&reg-x=2&copy;\"x",
       "",
       {"href=\"http://example.com/?a=1&amp;reg-x=2&amp;copy;&quot;x\">详细内容"},
       {"&reg-x", "&copy;\""}},
      {"relative pictures start from the feed",
       "t",
       "<img src=\"img/pic.png\"> <a href=\"/posts/2.html\">下一篇</a>",
       "http://blog.example/posts/1.html",
       "",
       {"<head><base href=\"http://blog.example/feed.xml\">", "<img src=\"img/pic.png\">"},
       {}},
      {"or from the item's own xml:base",
       "t",
       "<img src=\"pic.png\">",
       "http://blog.example/posts/1.html",
       "base",
       {"<head><base href=\"http://blog.example/posts/&amp;\">"},
       {"feed.xml"}},
      {"an enclosure under the text",
       "第3期",
       "<p>本期</p>",
       "http://pod.example/3",
       "enclosure",
       {"<p>本期</p><p class=\"a01\">附件：<a "
        "href=\"http://pod.example/media/ep3.mp3?x=1&amp;y=2\" "
        "target=\"_blank\">ep3.mp3</a>（音频，12.3 MB）</p>",
        "<a href=\"http://pod.example/%E8%8A%82%E7%9B%AE.pdf\" target=\"_blank\">节目.pdf</a>（PDF "
        "文档）"},
       {}},
      {"the item's picture when the text has none",
       "t",
       "<p>文字</p>",
       "http://pod.example/3",
       "thumbnail",
       {"id=zoom><p><img src=\"http://pod.example/t.jpg\" alt=\"\"></p><p>文字</p>"},
       {}},
      {"and not when it has one",
       "t",
       "<P><IMG SRC=\"a.png\"></P>",
       "http://pod.example/3",
       "thumbnail",
       {},
       {"t.jpg"}},
      {"an item without a link offers none",
       "t",
       "d",
       "",
       "",
       {"id=zoom>d</span></p><p></p>"},
       {"详细内容"}},
      {"bidirectional controls do not reorder a title",
       "t",
       "d",
       "http://example.com/x",
       "bidi",
       {"<title>livegpj.exe</title>"},
       {}},
  };
  for (const PageCase& c : cases) {
    // Names the row in a failure, since the rows share the same assertions.
    SCOPED_TRACE(c.what);
    RssItem item;
    item.m_strTitle = Cp(c.title);
    item.m_strDescription = Cp(c.description);
    // Assigned without conversion, because the links in the table are plain ASCII.
    item.m_strLink = c.link;
    // Each row has this author, so that an AUTHOR replaced inside a title would show up as
    // "张三</title>", which the second row forbids.
    item.m_strAuthor = Cp("张三");
    const std::string extra = c.extra;
    if (extra == "enclosure") {
      // 12897484 bytes divided by 1048576 is 12.3, hence "12.3 MB" in the row. The second
      // enclosure has size 0, and its expected text gives a type but no size. Its href keeps the
      // percent escapes while the visible name is decoded.
      item.m_enclosures = {{"http://pod.example/media/ep3.mp3?x=1&y=2", "audio/mpeg", 12897484},
                           {"http://pod.example/%E8%8A%82%E7%9B%AE.pdf", "application/pdf", 0}};
    }
    // Two rows use this: a text without a picture gets the thumbnail put before it, and a text
    // with an upper-case IMG must not.
    if (extra == "thumbnail") item.m_strThumbnail = "http://pod.example/t.jpg";
    // The trailing '&' checks that the base address is escaped as well: the row expects "&amp;" in
    // the href.
    if (extra == "base") item.m_strBase = "http://blog.example/posts/&";
    // U+202E makes what follows read right to left, so the name would look as if it ended in
    // "exe.jpg". The page title must be the plain "livegpj.exe".
    if (extra == "bidi") item.m_strTitle = Cp("live\u202Egpj.exe");
    // The last argument is the feed's address, which becomes the page's base unless the item has
    // its own.
    const std::string page =
        AnsiToUtf8(RenderItemPage(item, "2024/01/03 08:00", "http://blog.example/feed.xml"));
    for (const std::string& text : c.present)
      EXPECT_NE(page.find(text), std::string::npos) << text << "\n" << page;
    for (const std::string& text : c.absent)
      EXPECT_EQ(page.find(text), std::string::npos) << text << "\n" << page;
  }
}

// A blog's item as the parser stores it: its full text (content:encoded, not the teaser), its
// relative link resolved, its relative picture left to the page's base.
TEST(ItemPage, OfABlogItemWithFullContent) {
  CRssDoc doc;
  // Set before Parse, because the item's link "/posts/1.html" is relative and needs the feed's
  // address to become absolute.
  doc.m_strUrl = "http://blog.example/feed.xml";
  // An empty string means the feed was parsed; otherwise the returned text is shown in the
  // failure.
  ASSERT_EQ(doc.Parse("<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\" "
                      "xmlns:content=\"http://purl.org/rss/1.0/modules/content/\"><channel>"
                      "<title>b</title><item><title>全文</title><link>/posts/1.html</link>"
                      "<description>摘要……</description><content:encoded><![CDATA[<p>全文的"
                      "第一段</p><img src=\"img/1.png\">]]></content:encoded></item>"
                      "</channel></rss>"),
            "");
  // A fatal check, since GetItem(0) below needs an item to exist.
  ASSERT_EQ(doc.GetItemCount(), 1);
  const std::string page = AnsiToUtf8(RenderItemPage(doc.GetItem(0), "t", doc.m_strUrl));
  // The picture's address stays relative inside the text; the base element checked last is what
  // makes it resolve.
  EXPECT_NE(page.find("<p>全文的第一段</p><img src=\"img/1.png\">"), std::string::npos);
  EXPECT_EQ(page.find("摘要"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"http://blog.example/posts/1.html\">详细内容"), std::string::npos);
  EXPECT_NE(page.find("<base href=\"http://blog.example/feed.xml\">"), std::string::npos);
}

}  // namespace
