#include "store/data_file_name.h"

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "platform/paths.h"
#include "support/env_guard.h"

namespace {

TEST(MakeDataFileName, FollowsTheNamingRules) {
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
    EXPECT_EQ(MakeDataFileName(c.url), c.expected) << c.url;
}

TEST(MakeDataFileName, PassesDoubleByteCharactersWhole) {
  // Trail bytes '\' (5C), 'l' (6C) and 'X' (58) belong to their characters and stay.
  const std::string trailSlash = "\x81\x5C";
  const std::string trailL = "\x81\x6C";
  const std::string trailUpperX = "\x81\x58";
  EXPECT_EQ(MakeDataFileName("http://a/" + trailSlash + "/" + trailL), "a" + trailSlash + trailL);
  EXPECT_EQ(MakeDataFileName("http://a/" + trailUpperX), "a" + trailUpperX);
}

TEST(MakeDataFileName, KeepsTheLast256Bytes) {
  const std::string tail(256, 'z');
  EXPECT_EQ(MakeDataFileName("http://example.com/" + std::string(100, 'a') + tail), tail);
  EXPECT_EQ(MakeDataFileName("http://" + std::string(256, 'q')), std::string(256, 'q'));
}

TEST(MakeDataFileName, AddressesDifferingInCaseShareAName) {
  EXPECT_EQ(MakeDataFileName("http://Example.com/Feed"),
            MakeDataFileName("http://example.com/feed"));
}

TEST(DataFilePath, IsInTheDataFolderInUtf8AndFitsAFolder) {
  EnvGuard home("GLEANPOST_HOME", "/state");
  EXPECT_EQ(DataFilePath("http://example.com/rss.xml"), "/state/Data/examplecomrss");
  EXPECT_EQ(DataFilePath(Utf8ToAnsi("http://example.com/新闻", true)),
            "/state/Data/examplecom新闻");
  // 256 bytes are one more than a Linux folder can name.
  EXPECT_EQ(DataFilePath("http://" + std::string(256, 'q')),
            "/state/Data/" + std::string(255, 'q'));
  // Shortened from the front, never inside a character.
  const std::string name = DataFilePath(Utf8ToAnsi("http://" + std::string(250, 'q'), true) +
                                        Utf8ToAnsi("新闻新闻", true));
  const std::string file = name.substr(std::string("/state/Data/").size());
  EXPECT_LE(file.size(), 255u);
  EXPECT_EQ(file.substr(file.size() - 12), "新闻新闻");
  EXPECT_EQ(file[0], 'q');
}

}  // namespace
