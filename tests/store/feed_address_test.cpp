#include "store/feed_address.h"

#include <gtest/gtest.h>

#include "platform/code_page.h"

namespace {

TEST(NormalizeFeedAddress, MakesTheFormsPeopleWriteTheHttpAddress) {
  struct Case {
    std::string typed;
    std::string address;
  } cases[] = {
      {"http://example.com/rss.xml", "http://example.com/rss.xml"},
      {"  http://example.com/rss.xml \t\r\n", "http://example.com/rss.xml"},
      {"\xA1\xA1http://example.com/rss.xml\xA1\xA1", "http://example.com/rss.xml"},
      {"HTTP://Example.COM/Feed.XML", "http://example.com/Feed.XML"},
      {"HtTpS://News.Example.com/a?Q=B", "https://news.example.com/a?Q=B"},
      {"feed://example.com/rss", "http://example.com/rss"},
      {"FEED://example.com/rss", "http://example.com/rss"},
      {"feed:http://example.com/rss", "http://example.com/rss"},
      {"feed:https://example.com/rss", "https://example.com/rss"},
      {"feed://https://example.com/rss", "https://example.com/rss"},
      {"example.com/rss.xml", "http://example.com/rss.xml"},
      {"Example.com", "http://example.com"},
      {"localhost:8080/feed", "http://localhost:8080/feed"},
      {"127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"//example.com/x", "http://example.com/x"},
      // The user's letter case is the user's.
      {"http://Alice:PW@Example.com/x", "http://Alice:PW@example.com/x"},
  };
  for (const Case& c : cases) {
    std::string address;
    EXPECT_EQ(NormalizeFeedAddress(c.typed, address), "") << c.typed;
    EXPECT_EQ(address, c.address) << c.typed;
  }
}

TEST(NormalizeFeedAddress, RefusesEveryOtherScheme) {
  const char* refused[] = {
      "file:///etc/passwd",   "FILE:///etc/passwd",  "ftp://example.com/rss",
      "feed:ftp://a/x",       "javascript:alert(1)", "mailto:a@example.com",
      "data:text/xml,<rss/>", "http:example.com",    "feed:javascript:x",
  };
  for (const char* typed : refused) {
    std::string address = "unchanged";
    EXPECT_EQ(NormalizeFeedAddress(typed, address), NotHttpAddressText()) << typed;
    EXPECT_EQ(address, "unchanged") << typed;
  }
  std::string address;
  EXPECT_EQ(AnsiToUtf8(NormalizeFeedAddress(" \t", address)), "频道地址不能为空，请重新输入！");
  EXPECT_EQ(AnsiToUtf8(NormalizeFeedAddress("http://", address)),
            "频道地址中没有主机名，请重新输入！");
  EXPECT_EQ(AnsiToUtf8(NormalizeFeedAddress("http://user:pw@/x", address)),
            "频道地址中没有主机名，请重新输入！");
}

TEST(SplitAddressCredentials, TakesTheUserAndPasswordOut) {
  struct Case {
    std::string address;
    bool found;
    std::string bare, user, password;
    bool hasPassword;
  } cases[] = {
      {"http://user:s3cret@host/auth.xml", true, "http://host/auth.xml", "user", "s3cret", true},
      {"http://us%40er:p%3Ass%25@host/x", true, "http://host/x", "us@er", "p:ss%", true},
      {"https://a:b@c.example:8443/feed", true, "https://c.example:8443/feed", "a", "b", true},
      {"http://user@host/x", true, "http://host/x", "user", "", false},
      {"http://user:@host/x", true, "http://host/x", "user", "", true},
      {"http://a@b:c@host/x", true, "http://host/x", "a@b", "c", true},
      {"http://host/x@y", false, "http://host/x@y", "", "", false},
      {"http://host/x?mail=a@b", false, "http://host/x?mail=a@b", "", "", false},
      {"http://host/x", false, "http://host/x", "", "", false},
  };
  for (const Case& c : cases) {
    AddressCredentials credentials;
    EXPECT_EQ(SplitAddressCredentials(c.address, credentials), c.found) << c.address;
    EXPECT_EQ(credentials.bare, c.bare) << c.address;
    EXPECT_EQ(credentials.user, c.user) << c.address;
    EXPECT_EQ(credentials.password, c.password) << c.address;
    EXPECT_EQ(credentials.hasPassword, c.hasPassword) << c.address;
  }
}

TEST(FeedPasswordKey, NamesTheUserAndTheHostOnly) {
  EXPECT_EQ(AddressHost("http://u:p@News.Example.com:8080/a/b"), "news.example.com:8080");
  EXPECT_EQ(AddressHost("https://example.com?x"), "example.com");
  EXPECT_EQ(AddressHost("example.com/x"), "");
  EXPECT_EQ(FeedPasswordKey("http://example.com/a.xml", "alice"), "feed/alice@example.com");
  // Another feed of the host, or the same one moved to https, shares it.
  EXPECT_EQ(FeedPasswordKey("https://example.com/b/c", "alice"), "feed/alice@example.com");
  EXPECT_NE(FeedPasswordKey("http://other.example.com/a.xml", "alice"),
            FeedPasswordKey("http://example.com/a.xml", "alice"));
  EXPECT_EQ(FeedPasswordKey("http://example.com/", Utf8ToAnsi("张三", true)),
            "feed/张三@example.com");
}

}  // namespace
