// The update worker doing what the feed's server says: failing statuses named and never taken
// for the feed, a gone feed (410, or a month of failures) marked and kept, a permanent move
// followed with the channel's files, a temporary one not, and passwords for feeds behind one.

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>

#include <gtest/gtest.h>

#include "fetch/feed_passwords.h"
#include "fetch/update_controller.h"
#include "fetch/update_test_support.h"
#include "fetch/update_worker.h"
#include "store/data_file_name.h"
#include "store/fetch_state.h"
#include "store/http_validators.h"
#include "support/http_test_server.h"

namespace {

using Lines = std::vector<std::string>;

// The fixture's clock starts at this fixed moment, so the time between two tries is what a test
// adds to `now_` and does not depend on the machine's clock.
constexpr std::time_t kNewYear2025 = 1735689600;  // 2025-01-01 00:00:00 UTC
constexpr std::time_t kDay = 24 * 60 * 60;

// The body may be left out for answers where only the status and headers count, as in Redirect
// below.
HttpTestServer::Response Answer(int status, std::string body = std::string()) {
  HttpTestServer::Response r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

// The location goes into the header exactly as given, so a test can send a bare path such as
// "/mid301", a full address, or one that is not http at all.
HttpTestServer::Response Redirect(int status, const std::string& location) {
  HttpTestServer::Response r = Answer(status);
  r.headers = {{"Location", location}};
  return r;
}

// A password source with what it was asked, answering from a map or failing with `error`.
class FakePasswords : public FeedPasswordSource {
 public:
  // Two different failures can be told to the worker. A non-empty return value is an error text,
  // and `found` and `password` are then left untouched. An empty return with `found` false means
  // the store works but holds nothing for this user.
  std::string Password(const std::string& address, const std::string& user, std::string& password,
                       bool& found) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Recorded before the error check, so a request that fails is listed too. An entry reads user,
    // "@", then the feed's whole address.
    asked.push_back(user + "@" + address);
    if (!error.empty()) return error;
    const auto it = passwords.find(user);
    found = it != passwords.end();
    if (found) password = it->second;
    return std::string();
  }
  std::map<std::string, std::string> passwords;
  std::string error;
  std::vector<std::string> asked;

 private:
  // Guards Password while a job runs. The tests set and read the public fields without it, so they
  // must do that only between runs.
  std::mutex mutex_;
};

// Each test stores what a channel already has, scripts the server, calls Run and compares the
// whole sequence of recorded lines. The data folder, server, clock, backoff and passwords last for
// the whole test, so a second Run starts from what the first one left. That is how the tests with
// several tries work. GoogleTest builds a new fixture for each test, so nothing passes from one
// test to another.
class ServerAnswersTest : public ::testing::Test {
 protected:
  // Gives the channel a data file as an earlier update would have left it, with the first `read`
  // items marked read. `read` must not exceed the number of links. ASSERT_EQ needs a function
  // returning void, and when it fails it leaves this helper only, not the test that called it.
  void Store(const std::string& url, const std::vector<std::string>& links, int read = 0) {
    CRssDoc doc;
    ASSERT_EQ(doc.Load(url, FeedWithLinks(links), 500), "");
    for (int i = 0; i < read; ++i)
      doc.MarkRead(i);
    ASSERT_EQ(doc.Save(), "");
  }
  // Uses EXPECT_EQ because a function that returns a value cannot hold an ASSERT. After a failed
  // read the caller still gets a document, so tests check the item count before they index into it
  // where that matters.
  CRssDoc StoredDoc(const std::string& url) {
    CRssDoc doc;
    EXPECT_EQ(doc.ReadDataFile(DataFilePath(url)), "");
    return doc;
  }
  // The job owns its own copy of the entries and nothing comes back from it but the lines. A test
  // that needs a changed entry in its next run, such as one marked gone, has to change it itself.
  Lines Run(ChannelEntries entries, bool followMoves = true) {
    RecordingFrame frame;
    auto job = std::make_unique<UpdateJob>();
    // The job holds a bare pointer to this local frame, so the frame must outlive the work.
    // UpdateThreadProc is called directly here, on the test's own thread, and the lines are read
    // after it returns.
    job->pFrame = &frame;
    job->pEntries = std::make_unique<ChannelEntries>(std::move(entries));
    job->backoff = backoff_;
    job->fetchAhead = 1;
    job->passwords = passwords_;
    job->followMoves = followMoves;
    UpdateThreadProc(std::move(job));
    return frame.Lines();
  }

  StateFolder state_;
  HttpTestServer server_;
  std::time_t now_ = kNewYear2025;
  // The lambda reads `now_` at each call, so adding days to it takes effect in the same
  // FetchBackoff without building a new one.
  std::shared_ptr<FetchBackoff> backoff_ = std::make_shared<FetchBackoff>([this] { return now_; });
  std::shared_ptr<FakePasswords> passwords_ = std::make_shared<FakePasswords>();
};

// Each failing status is named; its body, here a feed, is neither merged nor stored.
TEST_F(ServerAnswersTest, AFailingStatusIsNamedAndItsBodyIsNeverTheFeed) {
  // The 300 case has no Location header, so there is nothing to follow and it must be reported as
  // a redirect that was not completed.
  struct Case {
    int status;
    const char* words;
  } cases[] = {
      {404, "服务器返回 404（找不到该频道）。"}, {500, "服务器返回 500（服务器内部错误）。"},
      {403, "服务器返回 403（禁止访问）。"},     {502, "服务器返回 502（网关错误）。"},
      {418, "服务器返回 418（请求被拒绝）。"},   {300, "服务器返回 300（重定向没有完成）。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // Each status is tried on two channels: one with a data file, whose item must survive, and one
    // without, which must not get a file. The status is part of the path, "/s404" and "/n404" for
    // example, so no case meets files or failures left by another.
    const std::string stored = server_.Url("/s" + std::to_string(c.status));
    const std::string fresh = server_.Url("/n" + std::to_string(c.status));
    Store(stored, {"http://kept/1"});
    const HttpTestServer::Response answer = Answer(c.status, FeedWithLinks({"http://error/1"}));
    server_.Serve("/s" + std::to_string(c.status), answer);
    server_.Serve("/n" + std::to_string(c.status), answer);
    EXPECT_EQ(Run({Channel("旧", stored), Channel("新", fresh)}),
              (Lines{"1125 0 0", std::string("1132 更新频道\"旧\"失败！") + c.words, "1125 0 1",
                     "1125 1 0", std::string("1132 更新频道\"新\"失败！") + c.words, "1125 1 1",
                     "1129"}));
    const CRssDoc kept = StoredDoc(stored);
    ASSERT_EQ(kept.GetItemCount(), 1);
    EXPECT_EQ(kept.GetItem(0).m_strLink, "http://kept/1");
    EXPECT_FALSE(FileExists(DataFilePath(fresh)));
  }
}

// Three runs against one address: the first 410 sets the mark, the second repeats the message
// without setting it again, and a 200 removes it. The 410 carries a feed with a link of its own,
// so a count that stays at two shows that the body was not merged.
TEST_F(ServerAnswersTest, A410MarksTheChannelGoneKeepsItsItemsAndAnAnswerBringsItBack) {
  const std::string url = server_.Url("/gone.xml");
  Store(url, {"http://kept/1", "http://kept/2"}, 1);
  server_.Serve("/gone.xml", Answer(410, FeedWithLinks({"http://after/1"})));
  const std::string goneText =
      "1132 更新频道\"去\"失败！服务器返回 410（该频道已永久删除）。该频道已标记为失效，"
      "已有的新闻仍然保留；全部更新和自动更新不再更新它，要再试，请在该频道上选择\"更新\"。";
  EXPECT_EQ(Run({Channel("去", url)}),
            (Lines{"1125 0 0", "1134 0 1", goneText, "1125 0 1", "1129"}));
  EXPECT_EQ(StoredDoc(url).GetItemCount(), 2);

  // Still gone when asked again: no second mark.
  ChannelEntry gone = Channel("去", url);
  // Run's changes do not reach this entry, so the mark announced by "1134 0 1" is put on by hand.
  gone.nGone = kGoneByServer;
  EXPECT_EQ(Run({gone}), (Lines{"1125 0 0", goneText, "1125 0 1", "1129"}));

  // The feed is back: so is the channel.
  server_.Serve("/gone.xml", Answer(200, FeedWithLinks({"http://kept/1", "http://back/3"})));
  EXPECT_EQ(Run({gone}), (Lines{"1125 0 0", "1134 0 0", "1128 0 1", "1126 " + url + " 2 3",
                                "1127 0", "1125 0 1", "1129"}));
}

// Gone channels are left alone by 全部更新, the start-up update and the timer; the user's 更新 on
// the channel itself fetches it, 更新 on its group does not.
TEST_F(ServerAnswersTest, GoneChannelsAreFetchedOnlyWhenAskedForThemselves) {
  ChannelEntries entries{Channel("活", "http://a/", 0), Channel("去", "http://b/", 0)};
  entries[1].nGone = kGoneByServer;
  // Both channels get the same interval, so when the timer chooses between them only the gone mark
  // tells them apart.
  entries[0].nTTU = entries[1].nTTU = 15;
  struct Case {
    const char* what;
    std::function<void(ChannelEntries&)> mark;
    // The values of bUpdate expected on entry 0 and entry 1 after `mark` has run.
    int live, gone;
  } cases[] = {
      {"all", [](ChannelEntries& e) { MarkAllChannels(e); }, 1, 0},
      {"timer", [](ChannelEntries& e) { MarkDueChannels(e, 4); }, 1, 0},
      {"the channel",
       [](ChannelEntries& e) {
         // A selected channel is given by its index in the entries, here 1, the gone one. The
         // group case below has -1 instead and lists its channels in childValues.
         TreeSelection s;
         s.itemValue = 1;
         MarkSelectedChannels(e, s);
       },
       0, 1},
      {"its group",
       [](ChannelEntries& e) {
         TreeSelection s;
         s.itemValue = -1;
         s.childValues = {0, 1};
         MarkSelectedChannels(e, s);
       },
       1, 0},
  };
  for (const Case& c : cases) {
    // Every case starts from unchanged entries, so a flag set by one way of marking cannot pass
    // for the work of the next.
    ChannelEntries copy = entries;
    c.mark(copy);
    EXPECT_EQ(copy[0].bUpdate, c.live) << c.what;
    EXPECT_EQ(copy[1].bUpdate, c.gone) << c.what;
  }
}

// A month of failures over enough tries is a dead feed; a reader left unstarted for a month,
// whose first try then fails, condemns nothing; a success ends the run.
TEST_F(ServerAnswersTest, AMonthOfFailuresMarksTheChannelGone) {
  const std::string url = server_.Url("/down.xml");
  Store(url, {"http://kept/1"});
  server_.Serve("/down.xml", Answer(500, "<html>broken</html>"));
  const std::string failure = "1132 更新频道\"坏\"失败！服务器返回 500（服务器内部错误）。";

  // Two tries 31 days apart: not enough.
  EXPECT_EQ(Run({Channel("坏", url)}), (Lines{"1125 0 0", failure, "1125 0 1", "1129"}));
  // The first failure is now 31 days back, more than the month, so it is the low number of tries
  // alone that keeps the channel unmarked.
  now_ += 31 * kDay;
  EXPECT_EQ(Run({Channel("坏", url)}), (Lines{"1125 0 0", failure, "1125 0 1", "1129"}));
  // A success ends the run.
  server_.Serve("/down.xml", Answer(200, FeedWithLinks({"http://kept/1"})));
  Run({Channel("坏", url)});
  // The success must remove the record of the two failures. Otherwise the run of failures below
  // would count from the first try of this test and the mark would come too early.
  EXPECT_TRUE(ReadFetchState(url).empty());

  // Failing every three days from now on: the try that makes 30 days is the one that marks it.
  server_.Serve("/down.xml", Answer(500, "<html>broken</html>"));
  const std::time_t start = now_;
  Lines last;
  // Ten tries, on days 0, 3, 6 and so on up to 27, each reported as a plain failure. The loop ends
  // with the clock at day 30, and the eleventh try, after the loop, is the one that marks the
  // channel.
  for (int i = 0; now_ - start < 30 * kDay; ++i, now_ += 3 * kDay) {
    last = Run({Channel("坏", url)});
    ASSERT_EQ(last, (Lines{"1125 0 0", failure, "1125 0 1", "1129"})) << "try " << i;
  }
  last = Run({Channel("坏", url)});
  // The mark is 2 here, where a 410 gives 1, and the usual failure text stays in front of the
  // explanation.
  EXPECT_EQ(last,
            (Lines{"1125 0 0", "1134 0 2",
                   failure + "该频道已连续30天无法更新，已标记为失效，已有的新闻仍然保留；"
                             "全部更新和自动更新不再更新它，要再试，请在该频道上选择\"更新\"。",
                   "1125 0 1", "1129"}));
  EXPECT_EQ(StoredDoc(url).GetItemCount(), 1);
}

// For 301 the chain is "/old301", a 302 to "/mid301", then a 301 to "/new301". The channel's
// items, read flag and address must all end up under the last one.
TEST_F(ServerAnswersTest, APermanentRedirectMovesTheChannelWithItsFiles) {
  for (int status : {301, 308}) {
    SCOPED_TRACE(status);
    const std::string from = server_.Url("/old" + std::to_string(status));
    const std::string to = server_.Url("/new" + std::to_string(status));
    Store(from, {"http://x/1", "http://x/2"}, 1);
    // Gives the old address validators of its own, so the test can see that their file goes away
    // and that the new address ends up with the new answer's etag.
    ASSERT_TRUE(WriteHttpValidators(from, "", HttpValidators{"\"old\"", ""}));
    // Through a temporary redirect first: the last one decides.
    server_.Serve("/old" + std::to_string(status), Redirect(302, "/mid" + std::to_string(status)));
    server_.Serve("/mid" + std::to_string(status), Redirect(status, to));
    HttpTestServer::Response feed =
        Answer(200, FeedWithLinks({"http://x/1", "http://x/2", "http://x/3"}));
    feed.etag = "\"new\"";
    server_.Serve("/new" + std::to_string(status), feed);

    EXPECT_EQ(Run({Channel("迁", from)}),
              (Lines{"1125 0 0", "1133 0 " + to, "1128 0 1", "1126 " + to + " 2 3", "1127 0",
                     "1125 0 1", "1129"}));
    EXPECT_FALSE(FileExists(DataFilePath(from)));
    EXPECT_FALSE(FileExists(HttpValidatorsPath(from)));
    const CRssDoc moved = StoredDoc(to);
    EXPECT_EQ(moved.m_strUrl, to);
    ASSERT_EQ(moved.GetItemCount(), 3);
    EXPECT_EQ(moved.GetItem(0).m_bRead, 1);  // the user's flag went along
    HttpValidators validators;
    ASSERT_TRUE(ReadHttpValidators(to, "", validators));
    EXPECT_EQ(validators.etag, "\"new\"");

    // The channel at its new address asks there, conditionally.
    const int oldHits = server_.Hits("/old" + std::to_string(status));
    EXPECT_EQ(Run({Channel("迁", to)}),
              (Lines{"1125 0 0", "1126 " + to + " 2 3", "1127 0", "1125 0 1", "1129"}));
    EXPECT_EQ(server_.Hits("/old" + std::to_string(status)), oldHits);
    // The second run sent the stored etag and got a 304. Its 1126 line still says 2 of 3, which
    // must then come from the stored file, and there is no 1128 line because nothing was added.
    EXPECT_EQ(server_.NotModifiedHits("/new" + std::to_string(status)), 1);
  }
}

// The reverse of the chain above: a 301 first, then the temporary status. The answer at the end is
// still merged, but into the file of the address the channel already has.
TEST_F(ServerAnswersTest, TemporaryRedirectsMoveNothing) {
  for (int status : {302, 303, 307}) {
    SCOPED_TRACE(status);
    const std::string from = server_.Url("/t" + std::to_string(status));
    const std::string to = server_.Url("/u" + std::to_string(status));
    Store(from, {"http://x/1"});
    // Even after a permanent one.
    server_.Serve("/t" + std::to_string(status), Redirect(301, "/v" + std::to_string(status)));
    server_.Serve("/v" + std::to_string(status), Redirect(status, to));
    server_.Serve("/u" + std::to_string(status),
                  Answer(200, FeedWithLinks({"http://x/1", "http://x/2"})));
    EXPECT_EQ(Run({Channel("临", from)}), (Lines{"1125 0 0", "1128 0 1", "1126 " + from + " 2 2",
                                                 "1127 0", "1125 0 1", "1129"}));
    EXPECT_EQ(StoredDoc(from).GetItemCount(), 2);
    EXPECT_FALSE(FileExists(DataFilePath(to)));
  }
}

// Channel 0 is sent to the address that channel 1 already has, and following it would leave two
// channels on one address. Channel 2 is sent to a file: address. Both keep their address and
// items, and channel 1 between them is updated as usual.
TEST_F(ServerAnswersTest, AMoveThatCannotBeFollowedIsRefusedWithAMessage) {
  const std::string a = server_.Url("/a.xml");
  const std::string b = server_.Url("/b.xml");
  const std::string c = server_.Url("/c.xml");
  Store(a, {"http://a/1"});
  Store(c, {"http://c/1"});
  server_.Serve("/a.xml", Redirect(301, b));
  server_.Serve("/b.xml", Answer(200, FeedWithLinks({"http://b/1"})));
  server_.Serve("/c.xml", Redirect(308, "file:///etc/passwd"));
  EXPECT_EQ(
      Run({Channel("甲", a), Channel("乙", b), Channel("丙", c)}),
      (Lines{"1125 0 0",
             "1132 更新频道\"甲\"失败！服务器说它已永久迁移到\"" + b +
                 "\"，这是频道\"乙\"的地址；"
                 "频道地址没有改变。",
             "1125 0 1", "1125 1 0", "1126 " + b + " 1 1", "1127 1", "1125 1 1", "1125 2 0",
             "1132 更新频道\"丙\"失败！服务器要把频道转到\"file:///etc/passwd\"，这不是 http 或 "
             "https 地址，没有跟随。",
             "1125 2 1", "1129"}));
  EXPECT_EQ(StoredDoc(a).GetItem(0).m_strLink, "http://a/1");
  EXPECT_EQ(StoredDoc(c).GetItem(0).m_strLink, "http://c/1");
}

// The tool while a reader holds the state folder cannot move the channel in config.xml: it
// updates the channel where it is.
TEST_F(ServerAnswersTest, AJobThatDoesNotFollowMovesUpdatesTheChannelWhereItIs) {
  const std::string from = server_.Url("/old.xml");
  const std::string to = server_.Url("/new.xml");
  Store(from, {"http://x/1"});
  server_.Serve("/old.xml", Redirect(301, to));
  server_.Serve("/new.xml", Answer(200, FeedWithLinks({"http://x/1", "http://x/2"})));
  // The redirect is still followed to fetch the feed, and its new item is merged. There is no 1133
  // line, and the 1126 line keeps the old address.
  EXPECT_EQ(Run({Channel("迁", from)}, /*followMoves=*/false),
            (Lines{"1125 0 0", "1128 0 1", "1126 " + from + " 2 2", "1127 0", "1125 0 1", "1129"}));
  EXPECT_FALSE(FileExists(DataFilePath(to)));
}

// Builds a handler that looks at each request's headers and gives the feed only to the right user
// and password, and a 401 to everyone else. The body is captured by copy because the server calls
// the handler after this function has returned.
HttpTestServer::RequestGenerator NeedsAlice(std::string body) {
  return [body](const std::string& headers) {
    // alice:s3cret
    if (headers.find("Authorization: Basic YWxpY2U6czNjcmV0\r\n") != std::string::npos)
      return Answer(200, body);
    HttpTestServer::Response r = Answer(401, "<html>login</html>");
    r.headers = {{"WWW-Authenticate", "Basic realm=\"feeds\""}};
    return r;
  };
}

// One feed in three stages: no user name, so the server's 401 is reported; a user without a stored
// password, which gets a message of its own; and both present, which fetches the feed.
TEST_F(ServerAnswersTest, AFeedBehindAPasswordIsFetchedWithTheStoredOne) {
  const std::string url = server_.Url("/auth.xml");
  server_.Serve("/auth.xml", NeedsAlice(FeedWithLinks({"http://x/1"})));
  ChannelEntry entry = Channel("密", url);
  EXPECT_EQ(Run({entry}),
            (Lines{"1125 0 0", "1132 更新频道\"密\"失败！服务器返回 401（需要用户名和密码）。",
                   "1125 0 1", "1129"}));

  entry.strUser = "alice";
  EXPECT_EQ(Run({entry}),
            (Lines{"1125 0 0",
                   "1132 更新频道\"密\"失败！没有保存用户\"alice\"的密码，请在频道属性中填写。",
                   "1125 0 1", "1129"}));
  // The job shares this object with the fixture, so the next run finds the password without
  // further setup.
  passwords_->passwords["alice"] = "s3cret";
  EXPECT_EQ(Run({entry}),
            (Lines{"1125 0 0", "1126 " + url + " 1 1", "1127 0", "1125 0 1", "1129"}));
  EXPECT_EQ(passwords_->asked.back(), "alice@" + url);
}

// A secret store that fails (locked, gone) fails its channel alone: the others are updated.
TEST_F(ServerAnswersTest, AFailingSecretStoreHoldsBackNoOtherChannel) {
  // The locked channel comes first in the list, so a failure that stopped the job would leave the
  // open one without its lines.
  const std::string locked = server_.Url("/auth.xml");
  const std::string open = server_.Url("/open.xml");
  server_.Serve("/auth.xml", NeedsAlice(FeedWithLinks({"http://x/1"})));
  server_.Serve("/open.xml", Answer(200, FeedWithLinks({"http://y/1"})));
  // The error is handed over converted by Utf8ToAnsi, while the expected line below holds the same
  // text in UTF-8.
  passwords_->error = Utf8ToAnsi("无法使用桌面的密钥环：密钥环拒绝了访问（可能已锁定）。", true);
  ChannelEntry behind = Channel("密", locked);
  behind.strUser = "alice";
  EXPECT_EQ(
      Run({behind, Channel("开", open)}),
      (Lines{"1125 0 0",
             "1132 更新频道\"密\"失败！无法使用桌面的密钥环：密钥环拒绝了访问（可能已锁定）。",
             "1125 0 1", "1125 1 0", "1126 " + open + " 1 1", "1127 1", "1125 1 1", "1129"}));
  EXPECT_EQ(server_.Hits("/auth.xml"), 0);      // nothing sent without its password
  // Recorded as a failure, a keyring that stays locked could count towards the month that marks a
  // channel gone.
  EXPECT_TRUE(ReadFetchState(locked).empty());  // not the feed's failure
}

}  // namespace
