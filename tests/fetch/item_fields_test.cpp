// What an item keeps of the fields real feeds give beyond the core ones: the identity, the
// whole text, enclosures and pictures, the author and date of Dublin Core, every category, a
// link made absolute, a title for an item that has none.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "store/rss_doc.h"
#include "support/fixtures.h"

namespace {

struct FieldCase {
  const char* fixture;
  const char* url;  // the feed's own address
  int item;
  const char* title;
  const char* link;
  const char* guid;
  const char* author;
  const char* category;
  const char* pubDate;
  const char* description;
  const char* comments;
  std::vector<RssEnclosure> enclosures;
  const char* thumbnail;
  const char* base;
};

TEST(ItemFields, WhatRealFeedsGiveIsKept) {
  const FieldCase cases[] = {
      {"rss20_blog_full_content_relative_links.xml",
       "https://blog.example.com/feed/",
       0,
       "春天的第一篇",
       "https://blog.example.com/2024/03/spring/",
       "https://blog.example.com/?p=103",
       "林一",
       "随笔、生活",
       "Tue, 05 Mar 2024 09:30:00 +0000",
       "<p>开头几句，然后是全文。</p><p><img src=\"img/spring.png\" alt=\"花\"></p>",
       "https://blog.example.com/2024/03/spring/#comments",
       {},
       "",
       ""},
      // No title, no link: the start of its text and its permalink guid; dc:date as the date.
      {"rss20_blog_full_content_relative_links.xml",
       "https://blog.example.com/feed/",
       1,
       "没有标题的短笔记：今天&昨天都下了雨，路边的玉兰开了，我在树下站了很久，想起去年此时也是这样"
       "的一个下午。然后回家煮了一壶…",
       "https://blog.example.com/notes/42",
       "https://blog.example.com/notes/42",
       "",
       "",
       "2024-03-04T08:00:00+08:00",
       nullptr,
       "",
       {},
       "",
       ""},
      // An episode: links start from the channel's xml:base; one file given twice is one.
      {"rss20_podcast_enclosures_and_media.xml",
       "https://pod.example.com/feed.xml",
       0,
       "第3期：城市与河流",
       "https://pod.example.com/show/episodes/3",
       "yetan-ep3",
       "host@pod.example.com (夜谈)",
       "",
       "Fri, 15 Mar 2024 22:00:00 PST",
       "本期聊城市里的河。",
       "",
       {{"https://pod.example.com/show/media/ep3.mp3", "audio/mpeg", 12897484},
        {"https://pod.example.com/show/media/ep3.mp4", "video/mp4", 0}},
       "https://pod.example.com/show/media/ep3.jpg",
       "https://pod.example.com/show/"},
      // An Atom video: its id, a title of type html as text, the alternate link (not the
      // enclosure), every category, the picture of its media:group.
      {"atom_enclosure_html_title_media_group.xml",
       "https://video.example.com/feed",
       0,
       "Q&A: 直播 回放",
       "https://video.example.com/watch?v=abc",
       "tag:video.example.com,2024:video:abc",
       "",
       "直播、回放",
       "2024-03-10T12:00:00Z",
       "",
       "",
       {{"https://video.example.com/abc.mp4", "video/mp4", 104857600}},
       "https://img.example.com/abc/hq.jpg",
       ""},
      {"rss10_content_encoded.xml",
       "https://rdf.example.com/index.rdf",
       0,
       "第七篇",
       "https://rdf.example.com/entry/7",
       "https://rdf.example.com/entry/7",
       "王五",
       "技术、开源",
       "2024-03-01T10:00:00+08:00",
       "<p>第七篇的全文。</p>",
       "",
       {},
       "",
       ""},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " item " + std::to_string(c.item));
    CRssDoc doc;
    doc.m_strUrl = c.url;
    ASSERT_EQ(doc.Parse(Fixture(c.fixture)), "");
    ASSERT_GT(doc.GetItemCount(), c.item);
    const RssItem& item = doc.GetItem(c.item);
    EXPECT_EQ(AnsiToUtf8(item.m_strTitle), c.title);
    EXPECT_EQ(item.m_strLink, c.link);
    EXPECT_EQ(item.m_nLinkHash, LinkHash(item.m_strLink));
    EXPECT_EQ(AnsiToUtf8(item.m_strGuid), c.guid);
    EXPECT_EQ(AnsiToUtf8(item.m_strAuthor), c.author);
    EXPECT_EQ(AnsiToUtf8(item.m_strCategory), c.category);
    EXPECT_EQ(item.m_strPubDate, c.pubDate);
    EXPECT_FALSE(item.m_bUndated);
    if (c.description) {
      EXPECT_EQ(AnsiToUtf8(item.m_strDescription), c.description);
    }
    EXPECT_EQ(item.m_strComments, c.comments);
    EXPECT_EQ(item.m_enclosures, c.enclosures);
    EXPECT_EQ(item.m_strThumbnail, c.thumbnail);
    EXPECT_EQ(item.m_strBase, c.base);
  }
}

TEST(ItemFields, TitlesMadeFromTheText) {
  struct Case {
    const char* description;
    const char* title;
  } cases[] = {
      {"<p>一<b>二</b>三</p><p>四</p>", "一二三 四"},  // inline markup joins, blocks part
      {"a&nbsp;&amp;&#x4E2D;&#25991;&unknown;", "a &中文&unknown;"},
      {"<!-- 注释 --><img src=x>  ", ""},
      {"<p>未完", "未完"},
      {"<p>断开的 <a href=", "断开的"},
  };
  for (const Case& c : cases) {
    const std::string feed =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss><channel><title>t</title><item>"
        "<description><![CDATA[" +
        std::string(c.description) + "]]></description></item></channel></rss>";
    CRssDoc doc;
    ASSERT_EQ(doc.Parse(feed), "");
    ASSERT_EQ(doc.GetItemCount(), 1);
    EXPECT_EQ(AnsiToUtf8(doc.GetItem(0).m_strTitle), c.title) << c.description;
  }
}

}  // namespace
