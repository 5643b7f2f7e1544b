// A channel fetched twice: the first answer stored (with some items read), the second merged
// into it, as an update does. Each case is a shape real feeds have.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "store/rss_doc.h"

namespace {

const char kUrl[] = "http://feeds.example.com/site/feed.xml";

// With an empty string this is still a valid feed with no items, which one case uses as its first
// answer.
std::string Rss(const std::string& items) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss "
         "version=\"2.0\"><channel><title>c</title>" +
         items + "</channel></rss>";
}

std::string Atom(const std::string& entries) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><feed xmlns=\"http://www.w3.org/2005/Atom\">"
         "<title>c</title>" +
         entries + "</feed>";
}

// The address is set before parsing so that relative links have something to be resolved against.
// EXPECT_EQ is used because an ASSERT cannot stand in a function that returns a value.
CRssDoc Parsed(const std::string& text) {
  CRssDoc doc;
  doc.m_strUrl = kUrl;
  EXPECT_EQ(doc.Parse(text), "") << text;
  return doc;
}

// Items hold their titles in the ANSI code page, while the expected titles are UTF-8, so they are
// converted before they are compared.
std::vector<std::string> Titles(const RssItemArray& items) {
  std::vector<std::string> titles;
  for (const RssItem& item : items)
    titles.push_back(AnsiToUtf8(item.m_strTitle));
  return titles;
}

// The cases fill these fields by position, so the order of the members must not change without
// changing every case. `titles` and `links` run in parallel: entry i of both describes the same
// stored item.
struct MergeCase {
  const char* what;
  std::string first;                // the answer stored
  std::vector<std::string> read;    // titles the user read before the second fetch
  std::string second;               // the answer merged
  std::vector<std::string> titles;  // what is stored afterwards, in order
  std::vector<std::string> links;
  std::vector<std::string> readAfter;  // titles whose items are read afterwards
  std::vector<std::string> announced;  // titles of the new items
};

// Together the cases fix what makes two items the same. A guid decides first: three posts with one
// link but different guids stay three, and one guid under a changed link stays one item. Without a
// guid the link decides, and without either the title and text do. A matched item takes the new
// content, keeps its read flag and is not announced.
const std::vector<MergeCase>& Cases() {
  static const std::vector<MergeCase> cases = {
      {"items with a guid and no link",
       Rss("<item><title>甲</title><guid isPermaLink=\"false\">id-1</guid></item>"),
       {"甲"},
       Rss("<item><title>乙</title><guid isPermaLink=\"false\">id-2</guid></item>"
           "<item><title>甲</title><guid isPermaLink=\"false\">id-1</guid></item>"),
       {"甲", "乙"},
       {"", ""},
       {"甲"},
       {"乙"}},
      {"a permalink guid stands in for the link",
       Rss("<item><title>one</title><guid>http://feeds.example.com/p/1</guid></item>"),
       {},
       Rss("<item><title>two</title><guid>http://feeds.example.com/p/2</guid></item>"
           "<item><title>one</title><guid>http://feeds.example.com/p/1</guid></item>"),
       {"one", "two"},
       {"http://feeds.example.com/p/1", "http://feeds.example.com/p/2"},
       {},
       {"two"}},
      {"status posts sharing one link",
       Rss("<item><title>s1</title><link>http://x.example/status</link><guid>s-1</guid></item>"),
       {"s1"},
       Rss("<item><title>s3</title><link>http://x.example/status</link><guid>s-3</guid></item>"
           "<item><title>s2</title><link>http://x.example/status</link><guid>s-2</guid></item>"
           "<item><title>s1</title><link>http://x.example/status</link><guid>s-1</guid></item>"),
       {"s1", "s3", "s2"},
       {"http://x.example/status", "http://x.example/status", "http://x.example/status"},
       {"s1"},
       {"s3", "s2"}},
      {"a corrected item takes the new title and text and keeps its flag",
       Rss("<item><title>Tpyo in title</title><link>http://x.example/a</link><guid>a</guid>"
           "<description>old text</description></item>"),
       {"Tpyo in title"},
       Rss("<item><title>Typo fixed</title><link>http://x.example/a</link><guid>a</guid>"
           "<description>new text</description></item>"),
       {"Typo fixed"},
       {"http://x.example/a"},
       {"Typo fixed"},
       {}},
      {"an Atom entry updated under its id",
       Atom("<entry><id>tag:x.example,2024:1</id><title>draft</title>"
            "<link href=\"http://x.example/1\"/><updated>2024-01-01T00:00:00Z</updated></entry>"),
       {"draft"},
       Atom("<entry><id>tag:x.example,2024:1</id><title>final</title>"
            "<link href=\"http://x.example/1\"/><updated>2024-01-02T00:00:00Z</updated></entry>"),
       {"final"},
       {"http://x.example/1"},
       {"final"},
       {}},
      {"the same guid under a changed link",
       Rss("<item><title>t</title><link>http://x.example/a?utm=a</link><guid>g</guid></item>"),
       {"t"},
       Rss("<item><title>t</title><link>http://x.example/a?utm=b</link><guid>g</guid></item>"),
       {"t"},
       {"http://x.example/a?utm=b"},
       {"t"},
       {}},
      {"an item repeated inside one answer",
       Rss(""),
       {},
       Rss("<item><title>twice</title><link>http://x.example/t</link><guid>t</guid></item>"
           "<item><title>twice</title><link>http://x.example/t</link><guid>t</guid></item>"),
       {"twice"},
       {"http://x.example/t"},
       {},
       {"twice"}},
      {"items without guid or link are told apart by title and text",
       Rss("<item><title>first note</title><description>a</description></item>"),
       {"first note"},
       Rss("<item><title>second note</title><description>b</description></item>"
           "<item><title>first note</title><description>a</description></item>"),
       {"first note", "second note"},
       {"", ""},
       {"first note"},
       {"second note"}},
      {"items without a guid are one item by their link",
       Rss("<item><title>before</title><link>http://x.example/one</link></item>"),
       {"before"},
       Rss("<item><title>after</title><link>http://x.example/one</link></item>"),
       {"after"},
       {"http://x.example/one"},
       {"after"},
       {}},
      {"a relative link is stored resolved against the feed",
       Rss("<item><title>r</title><link>/posts/one.html</link></item>"),
       {},
       Rss("<item><title>r</title><link>/posts/one.html</link></item>"),
       {"r"},
       {"http://feeds.example.com/posts/one.html"},
       {},
       {}},
  };
  return cases;
}

TEST(TwoFetchMerge, NoItemLostNoneDoubled) {
  for (const MergeCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    // Both answers stay in memory. No data file is written or read, so a failure here points to
    // parsing or merging.
    CRssDoc stored = Parsed(c.first);
    for (RssItem& item : stored.m_items) {
      // Items are marked by title, so `read` must use the titles of the first answer, even where
      // the second one changes them: "Tpyo in title" is marked, and "Typo fixed" must be read
      // afterwards.
      for (const std::string& title : c.read)
        if (AnsiToUtf8(item.m_strTitle) == title) item.m_bRead = 1;
    }
    RssItemArray newItems;
    stored.Merge(Parsed(c.second), newItems);

    // Order counts. Stored items keep their place and new ones follow in the order of the answer:
    // with s1 stored, an answer listing s3, s2, s1 gives s1, s3, s2.
    EXPECT_EQ(Titles(stored.m_items), c.titles);
    std::vector<std::string> links;
    std::vector<std::string> readAfter;
    for (const RssItem& item : stored.m_items) {
      links.push_back(item.m_strLink);
      if (item.m_bRead) readAfter.push_back(AnsiToUtf8(item.m_strTitle));
    }
    EXPECT_EQ(links, c.links);
    EXPECT_EQ(readAfter, c.readAfter);
    // An item listed twice in one answer must be announced once, just as it is stored once.
    EXPECT_EQ(Titles(newItems), c.announced);
  }
}

// A limit of 3 over a feed that grows by two newer items each time, listed oldest first.
TEST(TwoFetchMerge, TheLimitKeepsTheNewestByPublicationTime) {
  // The day is written after a fixed "0", so only 1 to 9 give a valid date: item(3) is published
  // on "03 Jan 2024". The title and link come from the same number.
  const auto item = [](int day) {
    const std::string d = std::to_string(day);
    return "<item><title>" + d + "</title><link>http://x.example/" + d + "</link><pubDate>0" + d +
           " Jan 2024 08:00:00 GMT</pubDate></item>";
  };
  CRssDoc stored = Parsed(Rss(item(1) + item(2) + item(3)));
  stored.SetMaxItems(3);
  // Index 2 is item 3, the oldest one that will survive the limit. Once 1 and 2 are dropped it
  // stands at index 0, and its flag must have moved with it.
  stored.GetItem(2).m_bRead = 1;
  CRssDoc fresh = Parsed(Rss(item(2) + item(3) + item(4) + item(5)));
  RssItemArray newItems;
  stored.Merge(fresh, newItems);
  // The merge brings together items 1 to 5, and the limit of 3 leaves the three latest dates. As
  // the feed lists its oldest items first, keeping the first three by position would have kept the
  // wrong ones.
  EXPECT_EQ(Titles(stored.m_items), (std::vector<std::string>{"3", "4", "5"}));
  EXPECT_EQ(stored.GetItem(0).m_bRead, 1);
  EXPECT_EQ(Titles(newItems), (std::vector<std::string>{"4", "5"}));

  // An item older than everything kept is not stored, so it is not announced either.
  CRssDoc late = Parsed(Rss(item(1) + item(3) + item(4) + item(5)));
  // Still holds items 4 and 5 from the first merge. It is emptied so that the last check speaks
  // only of the second one.
  newItems.clear();
  stored.Merge(late, newItems);
  EXPECT_EQ(Titles(stored.m_items), (std::vector<std::string>{"3", "4", "5"}));
  EXPECT_TRUE(newItems.empty());
}

}  // namespace
