/*
 * Checks how the JSON answers of a Tiny Tiny RSS server are read: the envelope around an answer,
 * the rows of headlines, feeds and categories, the session id and the outcome of a subscription.
 * The readers return an error text, empty when the answer could be read, and put what they found
 * into their output arguments. The table-driven tests name a part of the expected message, so its
 * wording may change around that part. Messages go through Utf8 before they are searched, because
 * the Chinese literals here are UTF-8. The answers are written out in the tests, so no server is
 * needed.
 */
#include "sync/ttrss_answer.h"

#include <gtest/gtest.h>

#include "platform/code_page.h"

namespace {

std::string Utf8(const std::string& codePage) { return AnsiToUtf8(codePage); }

// What one answer gives: its error (a part of the message), or the API error's name.
struct EnvelopeCase {
  // The raw bytes as received, so this column can also hold HTML, a cut-off object or nothing at
  // all.
  const char* answer;
  const char* error;     // empty: read
  const char* apiError;  // with a read answer
};

TEST(TtRssAnswer, EnvelopeTellsBrokenAnswersApart) {
  const EnvelopeCase cases[] = {
      {"", "不是Tiny Tiny RSS的应答", ""},
      {"<!DOCTYPE html><html><body>It works!</body></html>", "不是Tiny Tiny RSS的应答", ""},
      {"{\"seq\":0,\"status\":0,\"content\":{\"session_id\":\"ab", "不完整", ""},
      {"{\"seq\":0}", "不是Tiny Tiny RSS的应答", ""},
      {"[1,2]", "不是Tiny Tiny RSS的应答", ""},
      {"{\"seq\":0,\"status\":\"zero\",\"content\":{}}", "不是数字", ""},
      {"{\"seq\":0,\"status\":0,\"content\":{\"level\":15}}", "", ""},
      {"  {\"seq\":0,\"status\":\"1\",\"content\":{\"error\":\"LOGIN_ERROR\"}}\n", "",
       "LOGIN_ERROR"},
      {"{\"seq\":0,\"status\":1,\"content\":[]}", "", "UNKNOWN"},
  };
  // Content and apiError are made afresh for each case, so a value left by one answer cannot
  // satisfy the next.
  for (const EnvelopeCase& c : cases) {
    nlohmann::json content;
    std::string apiError;
    const std::string error = Utf8(ReadEnvelope(c.answer, content, apiError));
    // Tests the first character, which is the terminator for an empty literal. A row that expects
    // an error leaves apiError unchecked.
    if (*c.error) {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.answer << " -> " << error;
    } else {
      EXPECT_EQ(error, "") << c.answer;
      // A nonzero status is still a readable envelope: the server's own error arrives here by
      // name, and a status of 1 whose content names none gives UNKNOWN.
      EXPECT_EQ(apiError, c.apiError) << c.answer;
    }
  }
}

TEST(TtRssAnswer, ApiErrorsSpeakChinese) {
  EXPECT_NE(Utf8(ApiErrorText("LOGIN_ERROR")).find("用户名或密码错误"), std::string::npos);
  EXPECT_NE(Utf8(ApiErrorText("API_DISABLED")).find("API"), std::string::npos);
  EXPECT_NE(Utf8(ApiErrorText("NOT_LOGGED_IN")).find("会话"), std::string::npos);
  // A name without a translation has to stay in the message, or the user could not tell which
  // error the server gave.
  EXPECT_NE(Utf8(ApiErrorText("SOMETHING")).find("SOMETHING"), std::string::npos);
}

struct RowsCase {
  const char* content;
  const char* error;  // empty: read
  // Compared when error is empty; the 0 in the failing rows is a filler.
  size_t rows;
};

// Ids must be whole, not negative and in range, given as a number or as digits. The value
// 99999999999999999999 is above the largest unsigned 64-bit integer (about 1.8e19), so the JSON
// library parses it as floating point and it is refused just like 5.5.
TEST(TtRssAnswer, HeadlinesNeedNumericIdsAndKnownShapes) {
  const RowsCase cases[] = {
      {"[]", "", 0},
      {"[{\"id\":5,\"feed_id\":2,\"unread\":true,\"title\":\"t\",\"link\":\"l\",\"updated\":1}]",
       "", 1},
      // PHP drivers may send numbers as texts of digits.
      {"[{\"id\":\"5\",\"feed_id\":\"2\",\"updated\":\"1797933600\"}]", "", 1},
      {"[{\"id\":\"x5\",\"feed_id\":2}]", "不是数字", 0},
      {"[{\"id\":5,\"feed_id\":\"two\"}]", "不是数字", 0},
      {"[{\"id\":5.5,\"feed_id\":2}]", "不是数字", 0},
      {"[{\"id\":-5,\"feed_id\":2}]", "不是数字", 0},
      {"[{\"feed_id\":2}]", "缺少", 0},
      {"[5]", "缺少", 0},
      {"{\"id\":5}", "缺少", 0},
      {"[{\"id\":99999999999999999999,\"feed_id\":2}]", "不是数字", 0},
  };
  for (const RowsCase& c : cases) {
    std::vector<RemoteArticle> articles;
    nlohmann::json content = nlohmann::json::parse(c.content);
    const std::string error = Utf8(ReadArticles(content, articles));
    if (*c.error) {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.content << " -> " << error;
    } else {
      EXPECT_EQ(error, "") << c.content;
      EXPECT_EQ(articles.size(), c.rows) << c.content;
    }
  }
}

TEST(TtRssAnswer, ArticleFieldsAndFlags) {
  std::vector<RemoteArticle> articles;
  nlohmann::json content = nlohmann::json::parse(
      "[{\"id\":7,\"feed_id\":3,\"unread\":false,\"title\":\"标题\","
      "\"guid\":\"{\\\"ver\\\":2,\\\"uid\\\":\\\"5\\\",\\\"hash\\\":\\\"SHA1:ab\\\"}\","
      "\"link\":\"http://a/1\",\"content\":\"<p>x</p>\",\"author\":null,"
      "\"comments_link\":\"http://a/1#c\",\"updated\":1797933600},"
      "{\"id\":8,\"feed_id\":3,\"unread\":\"t\"}]");
  // ASSERT instead of EXPECT, here and on the size, because the indexing below would run past the
  // end of a shorter list. An empty message needs no conversion before it is compared.
  ASSERT_EQ(ReadArticles(content, articles), "");
  ASSERT_EQ(articles.size(), 2u);
  EXPECT_EQ(articles[0].id, 7);
  EXPECT_EQ(articles[0].feedId, 3);
  EXPECT_FALSE(articles[0].unread);
  // Article text is compared directly with a UTF-8 literal, without the conversion that the error
  // messages need.
  EXPECT_EQ(articles[0].title, "标题");
  // The guid is itself JSON text inside a JSON string. It has to come out unescaped once and
  // otherwise unparsed, as one plain string.
  EXPECT_EQ(articles[0].guid, "{\"ver\":2,\"uid\":\"5\",\"hash\":\"SHA1:ab\"}");
  EXPECT_EQ(articles[1].guid, "");
  EXPECT_EQ(articles[0].content, "<p>x</p>");
  // A null author and an absent guid both read as empty text and do not fail the row.
  EXPECT_EQ(articles[0].author, "");
  EXPECT_EQ(articles[0].comments, "http://a/1#c");
  EXPECT_EQ(articles[0].updated, 1797933600);
  // The flag may also come as the text "t", which counts as true.
  EXPECT_TRUE(articles[1].unread);
}

TEST(TtRssAnswer, TreeKeepsRealFeedsAndCategoriesOnly) {
  std::vector<RemoteFeed> feeds;
  ASSERT_EQ(
      ReadFeeds(nlohmann::json::parse(
                    "[{\"id\":-4,\"title\":\"All\",\"feed_url\":\"\"},"
                    "{\"id\":3,\"title\":\"甲\",\"feed_url\":\"http://f/a\",\"cat_id\":2,"
                    "\"unread\":4},"
                    "{\"id\":\"4\",\"title\":null,\"feed_url\":\"http://f/b\",\"cat_id\":null}]"),
                feeds),
      "");
  // Three rows go in. The one with id -4 is dropped without an error, and the other two keep their
  // order.
  ASSERT_EQ(feeds.size(), 2u);
  EXPECT_EQ(feeds[0].categoryId, 2);
  EXPECT_EQ(feeds[0].unread, 4);
  EXPECT_EQ(feeds[1].id, 4);
  // A null cat_id reads as category 0, and the null title in the same row is accepted.
  EXPECT_EQ(feeds[1].categoryId, 0);
  // A positive id without a feed_url is an error, not a row to skip like the negative id above.
  EXPECT_NE(ReadFeeds(nlohmann::json::parse("[{\"id\":3,\"title\":\"甲\"}]"), feeds), "");

  std::vector<RemoteCategory> categories;
  ASSERT_EQ(ReadCategories(nlohmann::json::parse("[{\"id\":-1,\"title\":\"Special\"},"
                                                 "{\"id\":0,\"title\":\"Uncategorized\"},"
                                                 "{\"id\":2,\"title\":\"科技\"}]"),
                           categories),
            "");
  // Ids -1 and 0 are dropped, which leaves the category with id 2.
  ASSERT_EQ(categories.size(), 1u);
  EXPECT_EQ(categories[0].title, "科技");
}

TEST(TtRssAnswer, SessionIdsAreTakenOnlyAsPhpMakesThem) {
  struct Case {
    const char* content;
    bool ok;
  };
  const Case cases[] = {
      {"{\"session_id\":\"3qaohrgjaq384l1opa6m7l02dc\",\"api_level\":15}", true},
      {"{\"session_id\":\"\"}", false},
      {"{\"session_id\":\"a\\\"b\"}", false},
      {"{\"session_id\":\"a b\"}", false},
      {"{}", false},
      {"[]", false},
  };
  for (const Case& c : cases) {
    std::string sid;
    // The returned text is empty exactly when the id was accepted. The refused ids are empty,
    // contain a quote or a space, or are absent.
    EXPECT_EQ(ReadSessionId(nlohmann::json::parse(c.content), sid).empty(), c.ok) << c.content;
  }
}

// A refusal is the server's sound answer (the subscription is dropped with its reason); a
// broken status is a failure of the sync (the subscription waits for the next one).
TEST(TtRssAnswer, SubscribeStatusCodes) {
  // At most one of refusal and error is set in a row; when both are empty, feedId holds the
  // expected id.
  struct Case {
    const char* content;
    int feedId;
    const char* refusal;
    const char* error;
  };
  const Case cases[] = {
      {"{\"status\":{\"code\":1,\"feed_id\":9}}", 9, "", ""},
      {"{\"status\":{\"code\":0,\"feed_id\":4}}", 4, "", ""},
      {"{\"status\":{\"code\":2}}", 0, "无效", ""},
      {"{\"status\":{\"code\":3}}", 0, "网页", ""},
      {"{\"status\":{\"code\":4,\"feeds\":[]}}", 0, "多个频道", ""},
      {"{\"status\":{\"code\":5}}", 0, "无法下载", ""},
      {"{\"status\":{\"code\":9}}", 0, "代码9", ""},
      {"{\"status\":{\"code\":1}}", 0, "", "缺少"},
      {"{\"status\":\"OK\"}", 0, "", "缺少"},
  };
  for (const Case& c : cases) {
    // Starts at a value no row expects, so a reader that leaves it untouched fails the accepted
    // rows.
    int feedId = -1;
    std::string refusal;
    const std::string error =
        Utf8(ReadSubscribed(nlohmann::json::parse(c.content), feedId, refusal));
    // Searching for an empty text succeeds at position 0, so this check proves nothing for rows
    // without an error. The emptiness check after it covers those, and the refusal is checked with
    // the same pair.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.content << " -> " << error;
    EXPECT_EQ(error.empty(), !*c.error) << c.content;
    EXPECT_NE(Utf8(refusal).find(c.refusal), std::string::npos) << c.content;
    EXPECT_EQ(refusal.empty(), !*c.refusal) << c.content;
    if (!*c.error && !*c.refusal) {
      EXPECT_EQ(feedId, c.feedId) << c.content;
    }
  }
}

}  // namespace
