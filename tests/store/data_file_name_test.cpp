#include "store/data_file_name.h"

#include <utility>

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "support/env_guard.h"

namespace {

TEST(LegacyDataFileName, FollowsTheEarlierNamingRules) {
  struct Case {
    std::string url;
    std::string expected;
  } cases[] = {
      {"http://www.example.com/rss.xml", "wwwexamplecomrss"},
      {"HTTP://WWW.Example.COM/RSS.XML", "wwwexamplecomrss"},
      {"http://photo.example.com/feed", "otoexamplecomfeed"},  // leading set eats "ph"
      {"http://example.com/feed.html", "examplecomfeedht"},    // trailing set eats "ml"
      {"https://news.example.com/a?b=c|d*e\"f<g>h\\i", "snewsexamplecomab=cdefghi"},
      {"http://example.com/xml.xml", "examplecom"},  // the whole tail is of the set
      {"ftp://x.example.com/", "ftpxexamplecom"},    // 'f' stops the leading set
      {"http://", ""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LegacyDataFileName(c.url), c.expected) << c.url;
}

TEST(LegacyDataFileName, PassesDoubleByteCharactersWhole) {
  // Trail bytes '\' (5C), 'l' (6C) and 'X' (58) belong to their characters and stay.
  const std::string trailSlash = "\x81\x5C";
  const std::string trailL = "\x81\x6C";
  const std::string trailUpperX = "\x81\x58";
  EXPECT_EQ(LegacyDataFileName("http://a/" + trailSlash + "/" + trailL), "a" + trailSlash + trailL);
  EXPECT_EQ(LegacyDataFileName("http://a/" + trailUpperX), "a" + trailUpperX);
}

TEST(LegacyDataFileName, KeepsTheLast256Bytes) {
  const std::string tail(256, 'z');
  EXPECT_EQ(LegacyDataFileName("http://example.com/" + std::string(100, 'a') + tail), tail);
  EXPECT_EQ(LegacyDataFileName("http://" + std::string(256, 'q')), std::string(256, 'q'));
}

TEST(MakeDataFileName, AddressesThatSharedAFileNowHaveTheirOwn) {
  const std::pair<std::string, std::string> pairs[] = {
      {"http://example.com/ab.xml", "http://example.com/a/b.xml"},
      {"https://www.youtube.com/feeds/videos.xml?channel_id=UCabc",
       "https://www.youtube.com/feeds/videos.xml?channel_id=UCABC"},
      {"http://example.com/Feed", "http://example.com/feed"},
      {"http://example.com/feeds/all.xml", "http://example.com/feeds/a"},
      {"http://Example.com/RSS", "http://example.com/rss"},
      {"http://example.com/a.b", "http://example.com/ab"},
  };
  for (const auto& [one, other] : pairs) {
    SCOPED_TRACE(one + " / " + other);
    ASSERT_EQ(LegacyDataFileName(one), LegacyDataFileName(other));  // they collided
    EXPECT_NE(MakeDataFileName(one), MakeDataFileName(other));
    EXPECT_NE(DataFilePath(one), DataFilePath(other));
  }
}

TEST(MakeDataFileName, IsTheEarlierNameAndAHashOfTheWholeAddress) {
  const std::string name = MakeDataFileName("http://www.example.com/rss.xml");
  EXPECT_EQ(name.substr(0, name.size() - 9), "wwwexamplecomrss");
  EXPECT_EQ(name[name.size() - 9], '-');
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef", name.size() - 8), std::string::npos);
  EXPECT_EQ(name.find('.'), std::string::npos);  // so sidecars ("<name>.http") never clash
  EXPECT_EQ(MakeDataFileName("http://www.example.com/rss.xml"), name);  // the same every time
}

TEST(DataFilePath, IsInTheDataFolderInUtf8AndFitsAFolder) {
  EnvGuard home("GLEANPOST_HOME", "/state");
  const std::string url = "http://example.com/rss.xml";
  const std::string suffix = MakeDataFileName(url).substr(MakeDataFileName(url).size() - 9);
  EXPECT_EQ(DataFilePath(url), "/state/Data/examplecomrss" + suffix);
  EXPECT_EQ(DataFileSidecarPath(url, ".http"), "/state/Data/examplecomrss" + suffix + ".http");
  EXPECT_EQ(LegacyDataFilePath(url), "/state/Data/examplecomrss");
  EXPECT_EQ(LegacyDataFilePath(url, ".http"), "/state/Data/examplecomrss.http");
  const std::string chinese = Utf8ToAnsi("http://example.com/新闻", true);
  EXPECT_EQ(DataFilePath(chinese).substr(0, DataFilePath(chinese).size() - 9),
            "/state/Data/examplecom新闻");
  // Shortened from the front, never inside a character and never in the hash.
  const std::string longUrl = "http://" + std::string(256, 'q');
  EXPECT_EQ(DataFilePath(longUrl),
            "/state/Data/" + std::string(246, 'q') + MakeDataFileName(longUrl).substr(256));
  EXPECT_EQ(DataFileSidecarPath(longUrl, ".http").size(), std::string("/state/Data/").size() + 255);
  EXPECT_EQ(LegacyDataFilePath(longUrl), "/state/Data/" + std::string(255, 'q'));
  const std::string path = DataFilePath(Utf8ToAnsi("http://" + std::string(250, 'q'), true) +
                                        Utf8ToAnsi("新闻新闻", true));
  const std::string file = path.substr(std::string("/state/Data/").size());
  EXPECT_LE(file.size(), 255u);
  EXPECT_EQ(file.substr(file.size() - 21, 12), "新闻新闻");
  EXPECT_EQ(file[0], 'q');
}

}  // namespace
