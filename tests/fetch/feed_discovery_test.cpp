/*
 * Checks how feeds are found from a web page. LooksLikeHtmlPage decides from the content type or
 * the start of the text whether an answer is a page, and FindFeedLinks then lists the feeds a page
 * names, with absolute addresses. Titles come back in the code page and are converted to UTF-8 for
 * the comparison.
 */
#include "fetch/feed_discovery.h"

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "support/fixtures.h"

namespace {

struct Expected {
  std::string address;
  std::string title;  // UTF-8
};

void ExpectFeeds(const std::vector<DiscoveredFeed>& feeds, const std::vector<Expected>& expected,
                 const std::string& what) {
  // The ASSERT leaves only this helper, but that is enough to keep the loop from indexing past the
  // shorter list.
  ASSERT_EQ(feeds.size(), expected.size()) << what;
  for (size_t i = 0; i < feeds.size(); ++i) {
    EXPECT_EQ(feeds[i].address, expected[i].address) << what << " #" << i;
    EXPECT_EQ(AnsiToUtf8(feeds[i].title), expected[i].title) << what << " #" << i;
  }
}

TEST(FindFeedLinks, ReadsTheFeedsAPageNames) {
  struct Case {
    const char* fixture;
    const char* page;
    std::vector<Expected> feeds;
  } cases[] = {
      {"html_one_feed_relative_href.html",
       "https://blog.example.com/zh/index.html",
       {{"https://blog.example.com/zh/feed/rss.xml?lang=zh&n=20", "砾舟的博客 » 文章"}}},
      // RSS, Atom and RDF in any letter case and quoting; the duplicate, the page in English,
      // the javascript: link, the commented-out and the scripted ones are no feeds.
      {"html_three_feed_links.html",
       "http://news.example.com/",
       {{"http://news.example.com/rss/top.xml", "要闻"},
        {"http://news.example.com/atom/tech", "科技"},
        {"http://news.example.com/rdf", ""}}},
      {"html_no_feed_link.html", "http://example.com/", {}},
      {"html_base_href_and_feed_scheme.html",
       "http://example.com/",
       {{"http://cdn.example.com/site/feeds/all.xml", "相对"},
        {"http://example.com/atom.xml", "feed 地址"}}},
  };
  // A feed need not lie on the page's host: the base-href fixture is read at example.com and
  // yields one feed on cdn.example.com.
  for (const Case& c : cases)
    ExpectFeeds(FindFeedLinks(Fixture(c.fixture), c.page), c.feeds, c.fixture);
}

TEST(FindFeedLinks, APageOfNoAddressResolvesNothingRelative) {
  // The fixture's only feed has a relative address. With nothing to resolve it against, it is
  // dropped and not returned as written.
  ExpectFeeds(FindFeedLinks(Fixture("html_one_feed_relative_href.html"), ""), {}, "no page");
}

TEST(LooksLikeHtmlPage, ByTheContentTypeOrTheFirstTag) {
  struct Case {
    std::string text, type;
    // An HTML content type decides even for text that starts with <rss/>.
    bool html;
  } cases[] = {
      {"<rss/>", "text/html; charset=utf-8", true},
      {"<rss/>", "application/xhtml+xml", true},
      {"\xEF\xBB\xBF  <!-- x --> <!DOCTYPE HTML><html>", "", true},
      {"\n<html><head>", "text/plain", true},
      {"<?xml version=\"1.0\"?><rss/>", "application/rss+xml", false},
      {"<?xml version=\"1.0\"?><rss/>", "", false},
      {"<feed xmlns=\"http://www.w3.org/2005/Atom\"/>", "text/xml", false},
      {"", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LooksLikeHtmlPage(c.text, c.type), c.html) << c.text << " / " << c.type;
}

}  // namespace
