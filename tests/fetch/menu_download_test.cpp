/*
 * Checks how a client identifier is fetched, how it is wrapped into the agent text, and how a menu
 * is downloaded over an existing file. The fixture holds a local HTTP server, temporary folders
 * and environment guards, so a test serves an answer under a path, calls the function with that
 * URL, then looks at the result, the file and the request the server recorded. Serving has to come
 * before the call.
 */
#include "fetch/menu_download.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "fetch/download.h"
#include "platform/paths.h"
#include "support/env_guard.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

namespace {

// With both pauses at zero, an answer cut up by blockSize arrives in pieces but without waiting
// between them.
HttpTestServer::Response Answer(int status, std::string body, size_t blockSize = 0) {
  HttpTestServer::Response response;
  response.status = status;
  response.body = std::move(body);
  response.blockSize = blockSize;
  response.pauseMs = 0;
  response.headerPauseMs = 0;
  return response;
}

const char kMenu[] = "<?xml version=\"1.0\"?><menu><item name=\"n\" url=\"http://x/\"/></menu>";

// Requests go only to the test's own server; the private folder is the test's own.
class MenuDownloadTest : public ::testing::Test {
 protected:
  // Member order matters here: runtime_ must be constructed before runtimeDir_, which takes its
  // path, and the proxy guards are in force before the server exists.
  EnvGuard noProxy_{"no_proxy", std::string("*")};
  EnvGuard httpProxy_{"http_proxy", std::nullopt};
  TempDir dir_;
  TempDir runtime_;
  EnvGuard runtimeDir_{"XDG_RUNTIME_DIR", runtime_.Path()};
  HttpTestServer server_;

  // Counts directory entries whose name begins with MENU; rfind with position 0 can match only at
  // the start. A folder that cannot be opened counts as 0.
  int LeftoverTempFiles() {
    int count = 0;
    const std::string privateDir = GetPrivateTempDir();
    if (DIR* d = opendir(privateDir.c_str())) {
      while (dirent* e = readdir(d))
        count += std::string(e->d_name).rfind("MENU", 0) == 0 ? 1 : 0;
      closedir(d);
    }
    return count;
  }
};

}  // namespace

TEST(BuildAgentText, WrapsTheIdentifierAndStopsAt63Bytes) {
  EXPECT_EQ(BuildAgentText("1234567"), "QZ_R1000_1234567__");
  EXPECT_EQ(BuildAgentText("1234567").size(), 18u);
  EXPECT_EQ(BuildAgentText(""), "QZ_R1000___");
  // The prefix takes 9 bytes, so 54 of the 80 identifier bytes fit into 63 and the closing
  // underscores are cut off. With 7 bytes the sum is 9 + 7 + 2 = 18.
  const std::string agent = BuildAgentText(std::string(80, 'x'));
  EXPECT_EQ(agent.size(), 63u);
  EXPECT_EQ(agent, "QZ_R1000_" + std::string(54, 'x'));
}

TEST_F(MenuDownloadTest, IdentifierIsOneToFourteenBytesOfASuccessfulAnswer) {
  const struct {
    HttpTestServer::Response response;
    const char* id;
  } cases[] = {
      {Answer(200, "abcdefghijklmn"), "abcdefghijklmn"},     // 14 bytes
      {Answer(200, "abcdefghijklmno"), ""},                  // 15 bytes are refused
      {Answer(200, std::string(5000, 'a')), ""},             // and so is more
      {Answer(200, "abcdefghijklmn", 3), "abcdefghijklmn"},  // in pieces, judged whole
      {Answer(200, "abcdefghijklmno", 4), ""},
      {Answer(200, "7"), "7"},
      {Answer(200, ""), ""},
      {Answer(404, "Not Found"), ""},  // an error page is no identifier
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = "/id" + std::to_string(n++);
    server_.Serve(path, c.response);
    // Starting from a non-empty string shows that a refused answer clears the identifier instead
    // of leaving the old one.
    std::string id = "stale";
    // The result tells only whether the service answered: a 404 or 15 bytes still give kAnswered,
    // with an empty identifier.
    EXPECT_EQ(FetchClientIdFrom(server_.Url(path), id, nullptr), ClientIdAnswer::kAnswered) << path;
    EXPECT_EQ(id, c.id) << path;
  }
}

TEST_F(MenuDownloadTest, IdentifierServiceThatCannotBeReachedIsUnreachable) {
  std::string id = "stale";
  // A port nothing listens on: the server's own, once it has gone.
  std::string url;
  {
    HttpTestServer gone;
    url = gone.Url("/cgi-bin/ticker/getmorvno.cgi");
  }
  EXPECT_EQ(FetchClientIdFrom(url, id, nullptr), ClientIdAnswer::kUnreachable);
  EXPECT_TRUE(id.empty());
}

TEST_F(MenuDownloadTest, MenuFileIsReplacedWithTheAgentSentAndNoTempFileLeft) {
  server_.Serve("/kav/rssmenu.xml", Answer(200, kMenu));
  const std::string menuPath = dir_.File("menu.xml");
  WriteFileBytes(menuPath, "<menu/>");
  chmod(menuPath.c_str(), 0444);  // marked read-only: the mark is cleared
  ASSERT_TRUE(
      DownloadMenuFileTo(server_.Url("/kav/rssmenu.xml"), "QZ_R1000_abc__", menuPath, nullptr));
  EXPECT_EQ(ReadFileBytes(menuPath), kMenu);
  EXPECT_NE(server_.LastRequestHeaders("/kav/rssmenu.xml").find("User-Agent: QZ_R1000_abc__\r\n"),
            std::string::npos);
  EXPECT_EQ(LeftoverTempFiles(), 0);
}

TEST_F(MenuDownloadTest, AnswerThatIsNoMenuFileLeavesTheFileAsItWas) {
  // The text is well formed and has a menu element at the top, so its size is the only ground for
  // refusing it.
  std::string tooLong = "<menu>";
  while (tooLong.size() <= kMaxMenuFileBytes)
    tooLong += "<item name=\"padding padding padding\" url=\"http://example.com/\"/>";
  tooLong += "</menu>";
  const struct {
    const char* path;
    HttpTestServer::Response response;
  } cases[] = {
      {"/error", Answer(404, "<html><body>404 Not Found</body></html>")},
      {"/server-error", Answer(500, "")},
      {"/not-menu", Answer(200, "<rss><channel/></rss>")},
      {"/too-long", Answer(200, tooLong)},
  };
  const std::string menuPath = dir_.File("menu.xml");
  WriteFileBytes(menuPath, kMenu);
  for (const auto& c : cases) {
    server_.Serve(c.path, c.response);
    EXPECT_FALSE(DownloadMenuFileTo(server_.Url(c.path), "", menuPath, nullptr)) << c.path;
    EXPECT_EQ(ReadFileBytes(menuPath), kMenu) << c.path;
    // One hit proves that the refusal came from judging the answer, not from a failed connection,
    // and that nothing was asked twice.
    EXPECT_EQ(server_.Hits(c.path), 1);
  }
  EXPECT_EQ(LeftoverTempFiles(), 0);
}

TEST_F(MenuDownloadTest, EmptyAgentSendsNoIdentityText) {
  server_.Serve("/kav/rssmenu.xml", Answer(200, kMenu));
  ASSERT_TRUE(
      DownloadMenuFileTo(server_.Url("/kav/rssmenu.xml"), "", dir_.File("menu.xml"), nullptr));
  // QZ_ begins the text BuildAgentText makes, so its absence from the whole header block rules
  // that text out under any header name.
  EXPECT_EQ(server_.LastRequestHeaders("/kav/rssmenu.xml").find("QZ_"), std::string::npos);
}
