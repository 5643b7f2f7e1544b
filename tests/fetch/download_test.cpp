/*
 * Drives DownloadUrl against a local HTTP server whose replies the tests script by path, then
 * checks the return value, the body, the progress reports and the DownloadAnswer. A path has to be
 * served before the download that asks for it. The fixture tightens the shared download limits
 * before a test and puts the former ones back after it, so a test may change them further without
 * cleaning up. A return of 0 means that the transfer failed, whatever the HTTP status was; tests
 * of failures often preset the output to a marker to see whether it was touched.
 */
#include "fetch/download.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/http_test_server.h"

namespace {

// Keeps the percentages in order of arrival, so a test can compare the whole sequence and not just
// the last value. GoogleTest builds a new fixture for each test, so the list starts empty.
class RecordedProgress : public DownloadProgress {
 public:
  void OnDownloadProgress(int percent) override { reports.push_back(percent); }
  std::vector<int> reports;
};

std::string Body(size_t size) {
  std::string body(size, '\0');
  // The letters repeat every 26 bytes, and neither 1000 nor 1024 is a multiple of 26. A block that
  // was lost, doubled or swapped therefore shifts the pattern and fails the comparison of bodies.
  for (size_t i = 0; i < size; ++i)
    body[i] = static_cast<char>('a' + i % 26);
  return body;
}

// Headers, then nothing: a body that never comes.
HttpTestServer::Response Halfway() {
  HttpTestServer::Response halfway;
  halfway.body = Body(3000);
  halfway.blockSize = 1000;
  // One minute outlasts both the fixture's low-speed limit of 1 second and its total of 20, so it
  // is the client that ends the transfer.
  halfway.headerPauseMs = 60000;
  return halfway;
}

// Short time-outs so the hostile servers below are given up on quickly; restored after.
class DownloadTest : public ::testing::Test {
 protected:
  // The limits in force are saved first and then copied, so a field not set here, such as
  // maxBodyBytes, keeps its usual value.
  DownloadTest() : saved_(GetDownloadLimits()) {
    DownloadLimits limits = saved_;
    limits.connectTimeoutSeconds = 2;
    limits.lowSpeedSeconds = 1;
    // Long enough for the slower replies to finish, and far above the low-speed limit, so a
    // stalled server is given up by the shorter one.
    limits.totalTimeoutSeconds = 20;
    SetDownloadLimits(limits);
  }
  // Runs even when an ASSERT leaves the test body early, so changed limits do not reach the next
  // test.
  ~DownloadTest() override { SetDownloadLimits(saved_); }

  HttpTestServer server_;
  RecordedProgress progress_;
  std::string out_;

 private:
  DownloadLimits saved_;
};

TEST_F(DownloadTest, AnnouncedLengthReportsTheShareReceived) {
  HttpTestServer::Response r;
  r.body = Body(3000);
  r.blockSize = 1024;
  server_.Serve("/feed", r);
  ASSERT_EQ(DownloadUrl(server_.Url("/feed"), out_, &progress_), 1);
  EXPECT_EQ(out_, r.body);
  // The blocks hold 1024, 1024 and 952 bytes. After them 1024, 2048 and 3000 of 3000 bytes are in,
  // which is 34.1, 68.3 and 100 percent, reported as whole numbers.
  EXPECT_EQ(progress_.reports, (std::vector<int>{34, 68, 100}));
}

TEST_F(DownloadTest, OpenLengthClimbsByFivePerBlock) {
  HttpTestServer::Response r;
  r.body = Body(25000);
  r.announceLength = false;
  r.blockSize = 1024;
  // The exact sequence below needs each server block to reach the client as one block; the pause
  // keeps neighbours from arriving together.
  r.pauseMs = 5;
  server_.Serve("/feed", r);
  ASSERT_EQ(DownloadUrl(server_.Url("/feed"), out_, &progress_), 1);
  EXPECT_EQ(out_, r.body);
  std::vector<int> expected;
  // 25000 bytes make 24 full blocks and one of 424 bytes, so 25 reports. Block 20 reaches 100, and
  // the last five repeat it because the value is capped.
  for (int block = 1; block <= 25; ++block)
    expected.push_back(std::min(block * 5, 100));
  EXPECT_EQ(progress_.reports, expected);
}

TEST_F(DownloadTest, BlocksNeverExceed1024Bytes) {
  HttpTestServer::Response r;
  r.body = Body(100000);
  r.announceLength = false;
  server_.Serve("/feed", r);  // all at once: the client still sees blocks of at most 1024
  ASSERT_EQ(DownloadUrl(server_.Url("/feed"), out_, &progress_), 1);
  EXPECT_EQ(out_.size(), 100000u);
  // Only a lower bound is checked, as the network may split the body into more and smaller blocks.
  // 97 blocks hold 99328 bytes at most, so a 98th is needed for the remaining 672.
  EXPECT_GE(progress_.reports.size(), 98u);  // 100000 / 1024 rounded up
}

TEST_F(DownloadTest, EarlyCloseBeforeTheAnnouncedLengthFails) {
  HttpTestServer::Response r;
  r.body = Body(3000);
  // The connection closes 1000 bytes short of the announced 3000. The 2000 bytes that did arrive
  // must not show up in the output.
  r.closeAfter = 2000;
  server_.Serve("/feed", r);
  out_ = "untouched";
  EXPECT_EQ(DownloadUrl(server_.Url("/feed"), out_, &progress_), 0);
  EXPECT_EQ(out_, "untouched");
}

TEST_F(DownloadTest, ErrorPageWithBodyIsASuccess) {
  HttpTestServer::Response r;
  r.status = 404;
  r.body = "<html>not here</html>";
  server_.Serve("/gone", r);
  // The HTTP status does not affect the return value. A caller that has to tell a 404 page from a
  // feed needs the overload that fills a DownloadAnswer.
  ASSERT_EQ(DownloadUrl(server_.Url("/gone"), out_, nullptr), 1);
  EXPECT_EQ(out_, r.body);
}

TEST_F(DownloadTest, AnnouncedZeroLengthIsAnEmptySuccess) {
  server_.Serve("/empty", HttpTestServer::Response{});
  ASSERT_EQ(DownloadUrl(server_.Url("/empty"), out_, &progress_), 1);
  EXPECT_EQ(out_, "");
  // No block arrives, so there is no report at all, not even a final 100. A progress display
  // cannot wait for 100 to learn that the download is over.
  EXPECT_TRUE(progress_.reports.empty());
}

TEST_F(DownloadTest, UnreachableAddressesFailAtOnceWithoutProgress) {
  // The server is destroyed when the lambda returns, which leaves a port number that was just in
  // use and has no listener. The connection is then refused at once instead of timing out.
  const int closedPort = [] {
    HttpTestServer gone;
    return gone.Port();
  }();
  // Four ways to fail before any body: a name that cannot resolve, since .invalid is a reserved
  // domain, a refused connection, text that is no address, and a scheme other than HTTP. The
  // marker is set anew in each round, so one address cannot hide the effect of another.
  for (const std::string& url : {std::string("http://no-such-host.invalid/feed.xml"),
                                 "http://127.0.0.1:" + std::to_string(closedPort) + "/",
                                 std::string("not a url"), std::string("file:///etc/hostname")}) {
    out_ = "untouched";
    EXPECT_EQ(DownloadUrl(url, out_, &progress_), 0) << url;
    EXPECT_EQ(out_, "untouched") << url;
  }
  EXPECT_TRUE(progress_.reports.empty());
}

TEST_F(DownloadTest, RedirectsAreFollowed) {
  HttpTestServer::Response moved;
  moved.status = 301;
  moved.headers = {{"Location", server_.Url("/new")}};
  server_.Serve("/old", moved);
  HttpTestServer::Response target;
  target.body = "<rss/>";
  server_.Serve("/new", target);
  ASSERT_EQ(DownloadUrl(server_.Url("/old"), out_, nullptr), 1);
  EXPECT_EQ(out_, "<rss/>");
}

// The location goes into the header exactly as given, so callers can pass a relative path, an
// absolute address or another scheme.
HttpTestServer::Response Redirect(int status, const std::string& location) {
  HttpTestServer::Response r;
  r.status = status;
  r.headers = {{"Location", location}};
  return r;
}

// A chain moves the feed for good only when its last redirect is a 301 or a 308.
TEST_F(DownloadTest, TheLastRedirectOfAChainSaysWhetherTheFeedMoved) {
  // The chain lists the status of each hop in order. An empty chain means that the first address
  // serves the feed itself.
  struct Case {
    std::vector<int> chain;
    bool moved;
  } cases[] = {
      {{}, false},         {{301}, true},       {{308}, true},      {{302}, false},
      {{303}, false},      {{307}, false},      {{302, 301}, true}, {{307, 308}, true},
      {{301, 302}, false}, {{308, 307}, false}, {{301, 301}, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets paths of its own, so a redirect left from an earlier case cannot be met
    // again.
    const std::string base = "/chain" + std::to_string(n++) + "/";
    for (size_t i = 0; i < c.chain.size(); ++i) {
      // Relative and absolute Locations alike.
      const std::string next = base + std::to_string(i + 1);
      server_.Serve(base + std::to_string(i),
                    Redirect(c.chain[i], i % 2 ? server_.Url(next) : next));
    }
    HttpTestServer::Response feed;
    feed.body = "<rss/>";
    // Hop i is served at base + i and the feed one past the last hop. For {302, 301}, the seventh
    // case, /chain6/0 answers 302 to /chain6/1, which answers 301 to /chain6/2, where the feed
    // lies. With an empty chain this is base + "0", the address asked for.
    const std::string last = base + std::to_string(c.chain.size());
    server_.Serve(last, feed);
    DownloadAnswer answer;
    out_.clear();
    ASSERT_EQ(DownloadUrl(server_.Url(base + "0"), out_, nullptr, DownloadRequest(), answer), 1)
        << base;
    EXPECT_EQ(out_, "<rss/>") << base;
    EXPECT_EQ(answer.status, 200) << base;
    EXPECT_EQ(answer.permanentlyMoved, c.moved) << base;
    // The final address is absolute even when the last Location was relative, as in the chain
    // {301}.
    EXPECT_EQ(answer.finalUrl, server_.Url(last)) << base;
    EXPECT_EQ(answer.refusedRedirect, "") << base;
  }
}

TEST_F(DownloadTest, ARedirectToAnotherSchemeIsNotFollowedAndIsNamed) {
  const char* targets[] = {"file:///etc/passwd", "ftp://127.0.0.1:1/feed.xml", "gopher://x/"};
  int n = 0;
  for (const char* target : targets) {
    const std::string path = "/away" + std::to_string(n++);
    server_.Serve(path, Redirect(301, target));
    DownloadAnswer answer;
    out_ = "untouched";
    // Unlike an error page, a refused redirect is a failure: it returns 0 and leaves the output
    // alone.
    EXPECT_EQ(DownloadUrl(server_.Url(path), out_, nullptr, DownloadRequest(), answer), 0)
        << target;
    EXPECT_EQ(answer.refusedRedirect, target);
    // The status was 301, but the move counts only when the redirect was followed. Otherwise a
    // caller would take the feed as moved to an address that was refused.
    EXPECT_FALSE(answer.permanentlyMoved);
  }
}

// A server that wants Basic authentication from alice; the requests it saw are counted.
HttpTestServer::RequestGenerator NeedsAlice(std::string body) {
  // The body is captured by value because the server calls the generator later, when the argument
  // of NeedsAlice is gone.
  return [body](const std::string& headers) {
    HttpTestServer::Response r;
    // The header line is matched up to its line end, so other credentials or another scheme get
    // the 401.
    if (headers.find("Authorization: Basic YWxpY2U6czNjcmV0\r\n") != std::string::npos) {
      r.body = body;
    } else {
      r.status = 401;
      r.body = "who are you?";
      // The challenge has to be there for a client that sends credentials only after being asked
      // for them.
      r.headers = {{"WWW-Authenticate", "Basic realm=\"feeds\""}};
    }
    return r;
  };
}

TEST_F(DownloadTest, CredentialsAreSentToTheAddressesHostAlone) {
  server_.Serve("/auth.xml", NeedsAlice("<rss/>"));
  DownloadRequest request;
  DownloadAnswer answer;
  // A 401 is still a completed transfer, so this returns 1 and only the status tells that the body
  // is not the feed.
  ASSERT_EQ(DownloadUrl(server_.Url("/auth.xml"), out_, nullptr, request, answer), 1);
  EXPECT_EQ(answer.status, 401);  // without them

  request.user = "alice";
  request.password = "s3cret";
  out_.clear();
  ASSERT_EQ(DownloadUrl(server_.Url("/auth.xml"), out_, nullptr, request, answer), 1);
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(out_, "<rss/>");

  // The same server under another name is another host: though it asks, it is told nothing.
  const std::string elsewhere = "http://localhost:" + std::to_string(server_.Port()) + "/there";
  // The generator refers to elsewhere and does not copy it, so /jump must not be requested after
  // this test body has ended.
  server_.Serve("/jump", [&](const std::string& headers) {
    HttpTestServer::Response r = NeedsAlice("")(headers);
    // The redirect is given only once the credentials have arrived, so reaching /there proves that
    // they were sent to the first host.
    return r.status == 401 ? r : Redirect(302, elsewhere);
  });
  server_.Serve("/there", NeedsAlice("<rss/>"));
  out_.clear();
  ASSERT_EQ(DownloadUrl(server_.Url("/jump"), out_, nullptr, request, answer), 1);
  EXPECT_EQ(answer.finalUrl, elsewhere);
  EXPECT_EQ(answer.status, 401);
  // The two checks belong together. The second alone would also hold if no credentials had been
  // sent anywhere.
  EXPECT_NE(server_.LastRequestHeaders("/jump").find("Authorization:"), std::string::npos);
  EXPECT_EQ(server_.LastRequestHeaders("/there").find("Authorization:"), std::string::npos);
}

TEST_F(DownloadTest, RequestsNameTheProgram) {
  server_.Serve("/feed", HttpTestServer::Response{});
  ASSERT_EQ(DownloadUrl(server_.Url("/feed"), out_, nullptr), 1);
  // The match includes the line end, so a longer version text would fail. The expected text has to
  // change together with the one the program sends.
  EXPECT_NE(server_.LastRequestHeaders("/feed").find("User-Agent: Gleanpost/1.1.0.2\r\n"),
            std::string::npos);
}

TEST_F(DownloadTest, NonAsciiAddressesAreSentPercentEncoded) {
  // The path is served with a raw blank and with an encoded one. The count of hits at the end, not
  // the return value, shows which of them was asked for.
  server_.Serve("/%E6%96%B0 x", HttpTestServer::Response{});
  server_.Serve("/%E6%96%B0%20x", HttpTestServer::Response{});
  // 新 in the code page, and a blank.
  ASSERT_EQ(DownloadUrl(server_.Url("/\xD0\xC2 x"), out_, nullptr), 1);
  // The two code-page bytes are turned into the character's three UTF-8 bytes before they are
  // percent-encoded; encoding them directly would ask for %D0%C2.
  EXPECT_EQ(server_.Hits("/%E6%96%B0%20x"), 1);
}

TEST_F(DownloadTest, HugeAnnouncedLengthIsRefusedAtOnce) {
  HttpTestServer::Response r;
  // The LL suffix makes the product 64 bits wide. It is 4294967296, which becomes 0 when cut to 32
  // bits, so a length held in a narrow type would pass for an empty body.
  r.announcedLength = 4LL * 1024 * 1024 * 1024;
  r.body = Body(4096);
  r.endless = true;
  server_.Serve("/huge", r);
  const auto start = std::chrono::steady_clock::now();
  out_ = "untouched";
  EXPECT_EQ(DownloadUrl(server_.Url("/huge"), out_, &progress_), 0);
  EXPECT_EQ(out_, "untouched");
  EXPECT_TRUE(progress_.reports.empty());
  // Five seconds is well under the fixture's total of 20, so a transfer that merely ran into the
  // total limit would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(DownloadTest, EndlessBodyStopsAtTheBound) {
  DownloadLimits limits = GetDownloadLimits();
  limits.maxBodyBytes = 1024 * 1024;
  SetDownloadLimits(limits);
  HttpTestServer::Response r;
  // Without an announced length there is nothing to refuse in advance; the bound can only be met
  // by counting what arrives.
  r.announceLength = false;
  r.body = Body(8192);
  r.endless = true;
  server_.Serve("/endless", r);
  out_ = "untouched";
  EXPECT_EQ(DownloadUrl(server_.Url("/endless"), out_, nullptr), 0);
  // Here the output stays as it was, although an open-length body that stalls leaves its blocks
  // behind, as OpenLengthFailureKeepsTheBlocksReceived shows.
  EXPECT_EQ(out_, "untouched");
}

TEST_F(DownloadTest, BodyAboveTheBoundWithALengthIsRefused) {
  DownloadLimits limits = GetDownloadLimits();
  // The bound is inclusive: 1001 bytes are refused and 1000 are taken.
  limits.maxBodyBytes = 1000;
  SetDownloadLimits(limits);
  HttpTestServer::Response r;
  r.body = Body(1001);
  server_.Serve("/big", r);
  EXPECT_EQ(DownloadUrl(server_.Url("/big"), out_, nullptr), 0);
  r.body = Body(1000);
  server_.Serve("/fits", r);
  EXPECT_EQ(DownloadUrl(server_.Url("/fits"), out_, nullptr), 1);
  EXPECT_EQ(out_.size(), 1000u);
}

TEST_F(DownloadTest, StalledServersAreGivenUp) {
  // This server gives no answer at all, while /halfway sends its headers and then stops, so both
  // waits are covered.
  HttpTestServer::Response silent;
  silent.stall = true;
  server_.Serve("/silent", silent);
  server_.Serve("/halfway", Halfway());
  for (const char* path : {"/silent", "/halfway"}) {
    const auto start = std::chrono::steady_clock::now();
    out_ = "untouched";
    EXPECT_EQ(DownloadUrl(server_.Url(path), out_, nullptr), 0) << path;
    EXPECT_EQ(out_, "untouched") << path;
    // Ten seconds lies below the total limit of 20, so one of the shorter limits must have ended
    // the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << path;
  }
}

// A server that keeps sending, only too slowly, meets the whole-transfer limit, and the answer
// says so; one that stops sending meets the low-speed limit, which names no limit.
TEST_F(DownloadTest, TheWholeTransferHasALimitItsFailureNames) {
  DownloadLimits limits = GetDownloadLimits();
  limits.totalTimeoutSeconds = 1;
  limits.lowSpeedSeconds = 1;
  SetDownloadLimits(limits);
  HttpTestServer::Response dripping;  // ten bytes a second, for a minute and a half
  dripping.body = Body(900);
  dripping.blockSize = 1;
  dripping.pauseMs = 100;
  dripping.headerPauseMs = 0;
  server_.Serve("/dripping", dripping);
  server_.Serve("/halfway", Halfway());
  // The field total is the whole-transfer limit to set, and named is what the answer must report.
  // With 30 seconds in total, /halfway meets the low-speed limit of 1 second first, so no limit is
  // named and the value is 0.
  const struct {
    const char* path;
    long total;
    long named;
  } cases[] = {{"/dripping", 1, 1}, {"/halfway", 30, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    limits.totalTimeoutSeconds = c.total;
    SetDownloadLimits(limits);
    DownloadAnswer answer;
    EXPECT_EQ(DownloadUrl(server_.Url(c.path), out_, nullptr, DownloadRequest(), answer), 0);
    EXPECT_EQ(answer.transferLimitSeconds, c.named);
  }
}

TEST_F(DownloadTest, OpenLengthFailureKeepsTheBlocksReceived) {
  HttpTestServer::Response r;
  r.announceLength = false;
  r.body = "abc";
  r.blockSize = 1;
  r.pauseMs = 60000;  // the second block never comes
  server_.Serve("/stops", r);
  EXPECT_EQ(DownloadUrl(server_.Url("/stops"), out_, nullptr), 0);
  // The first block is kept although the call returned 0, so a caller must go by the return value
  // and not by whether the output is empty.
  EXPECT_EQ(out_, "a");
}

}  // namespace

namespace {

TEST_F(DownloadTest, ValidatorsAreSentAndA304IsAnEmptySuccess) {
  HttpTestServer::Response r;
  r.body = "feed";
  // The server compares these with the validators of a request and answers 304 by itself when they
  // match.
  r.etag = "\"v1\"";
  r.lastModified = "Sun, 01 Jun 2025 12:00:00 GMT";
  server_.Serve("/conditional", r);

  DownloadAnswer answer;
  ASSERT_EQ(DownloadUrl(server_.Url("/conditional"), out_, nullptr, DownloadRequest(), answer), 1);
  EXPECT_EQ(out_, "feed");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.validators.etag, "\"v1\"");
  EXPECT_EQ(answer.validators.lastModified, "Sun, 01 Jun 2025 12:00:00 GMT");
  // A request without validators must not be conditional, or a first download could come back
  // without a body.
  EXPECT_EQ(server_.LastRequestHeaders("/conditional").find("If-None-Match"), std::string::npos);

  struct Case {
    const char* what;
    HttpValidators sent;
    long status;
  } cases[] = {
      {"matching ETag", {"\"v1\"", ""}, 304},
      {"matching date", {"", "Sun, 01 Jun 2025 12:00:00 GMT"}, 304},
      {"both", {"\"v1\"", "Sun, 01 Jun 2025 12:00:00 GMT"}, 304},
      {"changed ETag", {"\"v0\"", ""}, 200},
  };
  for (const Case& c : cases) {
    std::string body;
    DownloadRequest request;
    // The request holds only a pointer, so the validators must live until the download returns.
    request.validators = &c.sent;
    // The same answer object serves all rounds, so each download has to overwrite the status of
    // the one before.
    ASSERT_EQ(DownloadUrl(server_.Url("/conditional"), body, nullptr, request, answer), 1)
        << c.what;
    EXPECT_EQ(answer.status, c.status) << c.what;
    // A 304 returns 1 with an empty body. A caller has to look at the status before it takes the
    // empty text for an empty feed.
    EXPECT_EQ(body, c.status == 304 ? "" : "feed") << c.what;
    const std::string headers = server_.LastRequestHeaders("/conditional");
    if (!c.sent.etag.empty()) {
      EXPECT_NE(headers.find("If-None-Match: " + c.sent.etag + "\r\n"), std::string::npos);
    }
    if (!c.sent.lastModified.empty()) {
      EXPECT_NE(headers.find("If-Modified-Since: " + c.sent.lastModified + "\r\n"),
                std::string::npos);
    }
  }
}

TEST_F(DownloadTest, StatusAndRetryAfterOfTheAnswerAreGiven) {
  HttpTestServer::Response busy;
  busy.status = 429;
  busy.body = "slow down";
  busy.headers = {{"Retry-After", " 120 "}};
  server_.Serve("/busy", busy);
  DownloadAnswer answer;
  ASSERT_EQ(DownloadUrl(server_.Url("/busy"), out_, nullptr, DownloadRequest(), answer), 1);
  EXPECT_EQ(answer.status, 429);
  // The blanks around the value are gone, but it stays text, because HTTP also allows a date in
  // this header.
  EXPECT_EQ(answer.retryAfter, "120");
}

TEST_F(DownloadTest, CancelledTransfersFail) {
  HttpTestServer::Response endless;
  endless.announceLength = false;
  endless.endless = true;
  endless.body = Body(4096);
  server_.Serve("/endless", endless);
  // The flag is set before the download starts, so no second thread is needed to raise it midway.
  const std::atomic<bool> cancel{true};
  DownloadRequest request;
  request.cancel = &cancel;
  DownloadAnswer answer;
  EXPECT_EQ(DownloadUrl(server_.Url("/endless"), out_, nullptr, request, answer), 0);
}

TEST_F(DownloadTest, AThreadsDownloadsFromOneServerShareItsConnection) {
  // A connection can be used again only if the server leaves it open after its answer.
  server_.KeepConnectionsOpen();
  HttpTestServer::Response feed;
  feed.body = Body(5000);
  feed.etag = "\"e\"";
  server_.Serve("/a", feed);
  server_.Serve("/b", feed);
  HttpTestServer::Response large;
  // Despite its name this body is the smaller one, 4000 bytes against the 5000 of /a and /b. The
  // bound of 4500 in the table lies between the two.
  large.body = Body(4000);
  server_.Serve("/large", large);
  struct Case {
    const char* name;
    std::string path;
    const HttpValidators* validators;
    bool ok;
    long status;
    size_t maxBodyBytes;  // 0: the usual bound
    int connections;      // accepted so far, after this download
  };
  // This matches the ETag of /a, so the server answers 304 and its 5000 bytes are not sent.
  const HttpValidators sent{"\"e\"", ""};
  const DownloadLimits usual = GetDownloadLimits();
  // In order, on this thread: the later ones go over the first one's connection, but not past
  // a transfer that was broken off.
  const std::vector<Case> cases = {
      {"the first", "/large", nullptr, true, 200, 0, 1},
      {"the same address again", "/large", nullptr, true, 200, 0, 1},
      {"a 304", "/a", &sent, true, 304, 0, 1},
      {"a body refused for its size", "/b", nullptr, false, 200, 4500, 1},
      {"the next after it", "/large", nullptr, true, 200, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round starts from the usual limits, so the bound of 4500 does not carry over to the
    // next row.
    DownloadLimits limits = usual;
    if (c.maxBodyBytes != 0) limits.maxBodyBytes = c.maxBodyBytes;
    SetDownloadLimits(limits);
    std::string out;
    DownloadRequest request;
    request.validators = c.validators;
    DownloadAnswer answer;
    EXPECT_EQ(DownloadUrl(server_.Url(c.path), out, nullptr, request, answer) != 0, c.ok);
    // The refused body still reports 200, since the status had been read before the size was
    // judged.
    EXPECT_EQ(answer.status, c.status);
    if (c.ok && c.status == 200) {
      EXPECT_EQ(out, large.body);
    }
    // The count runs on through the table. The refused body goes over connection 1 but leaves it
    // with an unread rest, so the row after it needs connection 2.
    EXPECT_EQ(server_.Connections(), c.connections);
  }
  // Another thread has a connection of its own.
  std::thread([&] {
    std::string out;
    EXPECT_EQ(DownloadUrl(server_.Url("/large"), out, nullptr), 1);
  }).join();
  // Two connections come from this thread and the third from the other one, although this thread's
  // second lay idle at the time.
  EXPECT_EQ(server_.Connections(), 3);
}

}  // namespace
