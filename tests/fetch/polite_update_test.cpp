// The update worker as a polite client: conditional requests and their 304s, servers that ask
// for a pause, and channels fetched ahead in parallel with the messages of one at a time.

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "fetch/download.h"
#include "fetch/update_controller.h"
#include "fetch/update_test_support.h"
#include "fetch/update_worker.h"
#include "store/data_file_name.h"
#include "store/fetch_state.h"
#include "store/http_validators.h"
#include "support/data_file_bytes.h"
#include "support/http_test_server.h"
#include "support/lock_waiters.h"

namespace {

using Lines = std::vector<std::string>;

constexpr std::time_t kNewYear2025 = 1735689600;  // 2025-01-01 00:00:00 UTC

// The messages of a run by channel, each channel's in their order; empty when a channel's
// messages were not sent together or the run did not end with 1129 alone.
std::map<std::string, Lines> ByChannel(const Lines& lines) {
  std::map<std::string, Lines> channels;
  std::string open;  // the channel whose messages come now
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line == "1129") {
      if (i + 1 != lines.size() || !open.empty()) return {};
      continue;
    }
    if (line.rfind("1125 ", 0) == 0) {
      const std::string j = line.substr(5, line.rfind(' ') - 5);
      const bool begins = line.back() == '0';
      if (begins == !open.empty() || (!begins && j != open) || (begins && channels.count(j)))
        return {};
      channels[j].push_back(line);
      open = begins ? j : std::string();
      continue;
    }
    if (open.empty()) return {};
    channels[open].push_back(line);
  }
  return channels;
}

void Store(const std::string& url, const std::vector<std::string>& links) {
  CRssDoc doc;
  ASSERT_EQ(doc.Load(url, FeedWithLinks(links), 500), "");
  ASSERT_EQ(doc.Save(), "");
}

// A channel for each address, every third with a data file of an old item and one the feed has.
ChannelEntries ChannelsStoredInPart(const std::vector<std::string>& urls) {
  ChannelEntries entries;
  for (size_t i = 0; i < urls.size(); ++i) {
    if (i % 3 == 0) Store(urls[i], {"http://c" + std::to_string(i) + "/0", "http://old/1"});
    entries.push_back(Channel("频道" + std::to_string(i), urls[i]));
  }
  return entries;
}

HttpTestServer::Response Feed(const std::vector<std::string>& links, const std::string& etag = "") {
  HttpTestServer::Response r;
  r.body = FeedWithLinks(links);
  r.etag = etag;
  return r;
}

class PoliteUpdateTest : public ::testing::Test {
 protected:
  Lines Run(ChannelEntries entries, size_t ahead = 8,
            std::shared_ptr<std::atomic<bool>> stop = nullptr) {
    RecordingFrame frame;
    auto job = std::make_unique<UpdateJob>();
    job->pFrame = &frame;
    job->pEntries = std::make_unique<ChannelEntries>(std::move(entries));
    job->backoff = backoff_;
    job->fetchAhead = ahead;
    job->stopRequested = stop;
    UpdateThreadProc(std::move(job));
    return frame.Lines();
  }

  HttpTestServer server_;
  std::time_t now_ = kNewYear2025;
  std::shared_ptr<FetchBackoff> backoff_ = std::make_shared<FetchBackoff>([this] { return now_; });
};

class ConditionalUpdateTest : public PoliteUpdateTest {
 protected:
  StateFolder state_;
};

TEST_F(ConditionalUpdateTest, UnchangedFeedIsASuccessWithNothingNewAndNoParse) {
  const std::string url = server_.Url("/a.xml");
  server_.Serve("/a.xml", Feed({"http://x/1", "http://x/2"}, "\"v1\""));
  Store(url, {"http://x/1"});
  const Lines first = Run({Channel("甲", url)});
  EXPECT_EQ(first,
            (Lines{"1125 0 0", "1128 0 1", "1126 " + url + " 2 2", "1127 0", "1125 0 1", "1129"}));
  HttpValidators stored;
  ASSERT_TRUE(ReadHttpValidators(url, "", stored));
  EXPECT_EQ(stored.etag, "\"v1\"");

  // The feed changes behind the same ETag: a 304 keeps the stored items, the header too.
  server_.Serve("/a.xml", Feed({"http://x/3"}, "\"v1\""));
  EXPECT_EQ(Run({Channel("甲", url)}),
            (Lines{"1125 0 0", "1126 " + url + " 2 2", "1127 0", "1125 0 1", "1129"}));
  EXPECT_EQ(server_.NotModifiedHits("/a.xml"), 1);
  EXPECT_NE(server_.LastRequestHeaders("/a.xml").find("If-None-Match: \"v1\""), std::string::npos);
}

// When the validators are not to be trusted, nothing is sent and the feed comes whole.
TEST_F(ConditionalUpdateTest, ValidatorsAreDroppedWhenTheyNoLongerDescribeTheDataFile) {
  const std::string url = server_.Url("/a.xml");
  server_.Serve("/a.xml", Feed({"http://x/1", "http://x/2"}, "\"v1\""));
  struct Case {
    const char* what;
    std::function<void(ChannelEntry&)> change;
    const char* second;  // the second message
  } cases[] = {
      {"the encoding choice changed", [](ChannelEntry& e) { e.strEncoding = "UTF-8"; }, "1128 0 1"},
      // A channel without a data file announces nothing.
      {"the data file is missing", [&](ChannelEntry&) { std::remove(DataFilePath(url).c_str()); },
       "1126"},
      // Data files named by the earlier rule were shared by addresses such as these two.
      {"another address wrote them",
       [&](ChannelEntry&) {
         const std::string other = server_.Url("/A.xml");
         ASSERT_TRUE(WriteHttpValidators(other, "", HttpValidators{"\"v1\"", ""}));
         ASSERT_EQ(std::rename(HttpValidatorsPath(other).c_str(), HttpValidatorsPath(url).c_str()),
                   0);
       },
       "1128 0 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Store(url, {"http://x/1"});
    ASSERT_TRUE(WriteHttpValidators(url, "", HttpValidators{"\"v1\"", ""}));
    ChannelEntry entry = Channel("甲", url);
    c.change(entry);
    const int before = server_.NotModifiedHits("/a.xml");
    const Lines lines = Run({entry});
    EXPECT_EQ(server_.NotModifiedHits("/a.xml"), before);
    EXPECT_EQ(server_.LastRequestHeaders("/a.xml").find("If-None-Match"), std::string::npos);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, std::strlen(c.second)), c.second);
    // The whole answer's validators replace them.
    HttpValidators stored;
    EXPECT_TRUE(ReadHttpValidators(url, entry.strEncoding, stored));
  }
}

TEST_F(ConditionalUpdateTest, UnreadableDataFileAfterA304IsRebuiltFromTheWholeFeed) {
  const std::string url = server_.Url("/a.xml");
  server_.Serve("/a.xml", Feed({"http://x/1", "http://x/2"}, "\"v1\""));
  Store(url, {"http://x/1", "http://x/2"});
  ASSERT_TRUE(WriteHttpValidators(url, "", HttpValidators{"\"v1\"", ""}));
  const std::string bytes = ReadFileBytes(DataFilePath(url));
  WriteFileBytes(DataFilePath(url), CutInsideTheItems(bytes, 5));
  EXPECT_EQ(Run({Channel("坏", url)}),
            (Lines{"1125 0 0", "1128 0 2", "1126 " + url + " 2 2", "1127 0", "1125 0 1", "1129"}));
  EXPECT_EQ(server_.Hits("/a.xml"), 2);
  EXPECT_EQ(server_.NotModifiedHits("/a.xml"), 1);
}

TEST_F(ConditionalUpdateTest, ValidatorsAreWrittenOnlyWhenTheSaveSucceeded) {
  const std::string url = server_.Url("/a.xml");
  server_.Serve("/a.xml", Feed({"http://x/1"}, "\"v2\""));
  Store(url, {"http://x/0"});
  ASSERT_TRUE(WriteHttpValidators(url, "", HttpValidators{"\"v1\"", ""}));
  chmod(DataFilePath(url).c_str(), 0444);  // read-only: the save fails
  Run({Channel("只读", url)});
  HttpValidators stored;
  EXPECT_FALSE(ReadHttpValidators(url, "", stored));
  chmod(DataFilePath(url).c_str(), 0644);
  Run({Channel("只读", url)});
  ASSERT_TRUE(ReadHttpValidators(url, "", stored));
  EXPECT_EQ(stored.etag, "\"v2\"");
}

class RetryAfterTest : public PoliteUpdateTest {
 protected:
  StateFolder state_;
  TzGuard tz_{"UTC"};
};

TEST_F(RetryAfterTest, AServerAskingForAPauseIsLeftAloneUntilThen) {
  struct Case {
    int status;
    const char* retryAfter;
    const char* until;
  } cases[] = {
      {429, "120", "2025/01/01 00:02:00"},
      {503, "Wed, 01 Jan 2025 01:00:00 GMT", "2025/01/01 01:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.retryAfter);
    now_ = kNewYear2025;
    const std::string path = "/busy" + std::to_string(c.status);
    const std::string url = server_.Url(path);
    Store(url, {});
    HttpTestServer::Response busy;
    busy.status = c.status;
    busy.body = "<html>busy</html>";
    busy.headers = {{"Retry-After", c.retryAfter}};
    server_.Serve(path, busy);
    const Lines skipped{
        "1125 0 0", std::string("1132 更新频道\"忙\"暂停：服务器要求在") + c.until + "之后再试。",
        "1125 0 1", "1129"};
    EXPECT_EQ(Run({Channel("忙", url)}), skipped);
    EXPECT_EQ(Run({Channel("忙", url)}), skipped);  // not asked again
    EXPECT_EQ(server_.Hits(path), 1);

    now_ += 3601;
    server_.Serve(path, Feed({"http://x/1"}));
    Run({Channel("忙", url)});
    EXPECT_EQ(server_.Hits(path), 2);
  }
}

// The pause outlives the process: a new one (a book of its own) reads it from the channel's
// fetch state and leaves the server alone until then too.
TEST_F(RetryAfterTest, ThePauseHoldsForTheNextProcess) {
  const std::string url = server_.Url("/busy");
  Store(url, {});
  HttpTestServer::Response busy;
  busy.status = 429;
  busy.headers = {{"Retry-After", "600"}};
  server_.Serve("/busy", busy);
  const Lines skipped{"1125 0 0",
                      "1132 更新频道\"忙\"暂停：服务器要求在2025/01/01 00:10:00之后再试。",
                      "1125 0 1", "1129"};
  EXPECT_EQ(Run({Channel("忙", url)}), skipped);
  EXPECT_TRUE(FileExists(FetchStatePath(url)));

  backoff_ = std::make_shared<FetchBackoff>([this] { return now_; });  // the next process
  now_ += 300;
  EXPECT_EQ(Run({Channel("忙", url)}), skipped);
  EXPECT_EQ(server_.Hits("/busy"), 1);

  now_ += 301;
  server_.Serve("/busy", Feed({"http://x/1"}));
  EXPECT_EQ(Run({Channel("忙", url)}),
            (Lines{"1125 0 0", "1128 0 1", "1126 " + url + " 1 1", "1127 0", "1125 0 1", "1129"}));
  EXPECT_EQ(server_.Hits("/busy"), 2);
  EXPECT_FALSE(FileExists(FetchStatePath(url)));  // nothing left to keep
}

TEST_F(RetryAfterTest, WithoutAUsableRetryAfterTheAnswerIsAFailureOfItsStatus) {
  for (const char* retryAfter : {"", "soon", "0", "Tue, 31 Dec 2024 23:00:00 GMT"}) {
    HttpTestServer::Response busy;
    busy.status = 503;
    busy.body = "<html>busy</html>";
    if (*retryAfter) busy.headers = {{"Retry-After", retryAfter}};
    server_.Serve("/busy", busy);
    EXPECT_EQ(Run({Channel("忙", server_.Url("/busy"))}),
              (Lines{"1125 0 0", "1132 更新频道\"忙\"失败！服务器返回 503（服务暂时不可用）。",
                     "1125 0 1", "1129"}))
        << retryAfter;
  }
}

TEST_F(RetryAfterTest, ThePauseHoldsForBothSlotsOfTheFrame) {
  HttpTestServer::Response busy;
  busy.status = 429;
  busy.headers = {{"Retry-After", "600"}};
  server_.Serve("/busy", busy);
  RecordingFrame frame;
  UpdateController controller(frame, backoff_);
  CRssDoc curDoc;
  const ChannelEntries entries{Channel("忙", server_.Url("/busy"), 0)};
  ASSERT_TRUE(controller.OnUpdateAll(entries, curDoc));
  ASSERT_TRUE(Eventually([&] { return !controller.AnyBusy(); }));
  ASSERT_TRUE(controller.StartAutoUpdateAll(entries, curDoc));
  ASSERT_TRUE(Eventually([&] { return !controller.AnyBusy(); }));
  EXPECT_EQ(server_.Hits("/busy"), 1);
  const Lines lines = frame.Lines();
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[1], lines[5]);
}

// The same channels and state, fetched one at a time and eight at a time, give each channel the
// same messages, together and in the same order; only the order of the channels may differ.
TEST_F(PoliteUpdateTest, ParallelFetchingSendsEachChannelTheMessagesOfOneAtATime) {
  HttpTestServer::Response slow = Feed({"http://s/1", "http://s/2"});
  slow.delayMs = 150;
  server_.Serve("/slow.xml", slow);
  server_.Serve("/fast.xml", Feed({"http://f/1", "http://f/2", "http://f/3"}));
  server_.Serve("/cond.xml", Feed({"http://c/9"}, "\"c\""));
  server_.Serve("/new.xml", Feed({"http://n/1"}));
  HttpTestServer::Response page;
  page.status = 404;
  page.body = "<html>gone</html>";
  server_.Serve("/page", page);
  HttpTestServer::Response busy;
  busy.status = 429;
  busy.headers = {{"Retry-After", "60"}};
  server_.Serve("/busy", busy);
  const int closedPort = [] {
    HttpTestServer gone;
    return gone.Port();
  }();
  const std::string offline = "http://127.0.0.1:" + std::to_string(closedPort) + "/rss";
  // A second host for the same server, so that the per-host limit is not all there is.
  const std::string other = "http://localhost:" + std::to_string(server_.Port());

  auto runIn = [&](size_t ahead) {
    StateFolder state;
    backoff_ = std::make_shared<FetchBackoff>([this] { return now_; });
    Store(server_.Url("/slow.xml"), {"http://s/1"});
    Store(server_.Url("/fast.xml"), {"http://f/1"});
    Store(other + "/fast.xml", {"http://f/1"});
    Store(server_.Url("/cond.xml"), {"http://c/1", "http://c/2"});
    EXPECT_TRUE(WriteHttpValidators(server_.Url("/cond.xml"), "", HttpValidators{"\"c\"", ""}));
    ChannelEntry skippedRecord = Channel("未选", server_.Url("/fast.xml"), 0);
    return Run(
        {
            Channel("慢", server_.Url("/slow.xml")),
            Channel("快", server_.Url("/fast.xml")),
            Channel("断网", offline),
            Channel("未改", server_.Url("/cond.xml")),
            skippedRecord,
            Channel("网页", server_.Url("/page")),
            Channel("忙", server_.Url("/busy")),
            Channel("新", server_.Url("/new.xml")),
            Channel("慢二", other + "/slow.xml"),
            Channel("快又", server_.Url("/fast.xml")),  // the same address again
            Channel("忙又", server_.Url("/busy")),      // skipped without asking
            Channel("快三", other + "/fast.xml"),
        },
        ahead);
  };
  const Lines serial = runIn(1);
  const int serialHits = server_.Hits("/busy");
  const Lines parallel = runIn(8);
  ASSERT_EQ(ByChannel(serial).size(), 11u);
  EXPECT_EQ(ByChannel(parallel), ByChannel(serial));
  EXPECT_EQ(server_.Hits("/busy"), 2 * serialHits);
  ASSERT_EQ(serial.size(), 44u);
  EXPECT_EQ(serial[14], "1126 " + server_.Url("/cond.xml") + " 2 2");  // the 304
  EXPECT_NE(serial[21].find("\"忙\"暂停"), std::string::npos);
  EXPECT_EQ(serial[32], "1126 " + server_.Url("/fast.xml") + " 3 3");  // nothing new now
  EXPECT_NE(serial[36].find("\"忙又\"暂停"), std::string::npos);
}

// What a channel's data file holds, item by item (title, link, read flag), or "(none)".
std::string StoredItems(const std::string& url) {
  const std::string path = DataFilePath(url);
  if (!FileExists(path)) return "(none)";
  CRssDoc doc;
  if (!doc.ReadDataFile(path).empty()) return "(unreadable)";
  std::string out = doc.m_strUrl + ":";
  for (const RssItem& item : doc.m_items)
    out += " " + item.m_strTitle + "|" + item.m_strLink + "|" + std::to_string(item.m_bRead);
  return out;
}

// The steps of channels with different data files run at once, yet every file ends as the
// one-at-a-time run leaves it and every channel hears what it heard then; a channel whose file
// cannot be written fails alone.
TEST_F(PoliteUpdateTest, StepsAtOnceLeaveEveryFileAsOneAtATime) {
  constexpr int kChannels = 16;
  const std::string other = "http://localhost:" + std::to_string(server_.Port());
  std::vector<std::string> urls;
  for (int i = 0; i < kChannels; ++i) {
    const std::string path = "/c" + std::to_string(i) + ".xml";
    std::vector<std::string> links;
    for (int n = 0; n <= i % 5; ++n)
      links.push_back("http://c" + std::to_string(i) + "/" + std::to_string(n));
    server_.Serve(path, Feed(links));
    urls.push_back(i % 2 ? other + path : server_.Url(path));
  }
  const int readOnly = 5;
  auto runIn = [&](size_t ahead, std::vector<std::string>& files) {
    StateFolder state;
    backoff_ = std::make_shared<FetchBackoff>([this] { return now_; });
    ChannelEntries entries = ChannelsStoredInPart(urls);
    entries.push_back(Channel("同址", urls[3]));  // a second channel of one data file
    Store(urls[readOnly], {"http://old/2"});
    chmod(DataFilePath(urls[readOnly]).c_str(), 0444);  // its save fails
    const Lines lines = Run(entries, ahead);
    files.clear();
    for (const std::string& url : urls)
      files.push_back(StoredItems(url));
    return lines;
  };
  std::vector<std::string> serialFiles;
  std::vector<std::string> parallelFiles;
  const Lines serial = runIn(1, serialFiles);
  const Lines parallel = runIn(8, parallelFiles);
  ASSERT_EQ(ByChannel(serial).size(), static_cast<size_t>(kChannels + 1));
  EXPECT_EQ(ByChannel(parallel), ByChannel(serial));
  EXPECT_EQ(parallelFiles, serialFiles);
  const Lines failed = ByChannel(serial)[std::to_string(readOnly)];
  ASSERT_EQ(failed.size(), 3u);
  EXPECT_EQ(failed[1], "1132 更新频道\"频道5\"失败！保存文件失败！");
  EXPECT_EQ(serialFiles[readOnly], urls[readOnly] + ": http://old/2|http://old/2|0");
}

// The window's lighter jobs (a small budget of bytes ahead, fewer steps at once, the memory
// given back after each channel) change nothing the frame hears or the files hold, also for
// feeds many times larger than the budget and for channels without a data file.
TEST_F(PoliteUpdateTest, LighterJobsLeaveEveryFileAndMessageAsTheDefaultOnes) {
  constexpr int kChannels = 12;
  constexpr size_t kBudget = 1024;
  std::vector<std::string> urls;
  for (int i = 0; i < kChannels; ++i) {
    const std::string path = "/c" + std::to_string(i) + ".xml";
    std::vector<std::string> links;
    const int count = i % 4 == 1 ? 120 : 1 + i % 3;  // every fourth feed is past 10 budgets
    for (int n = 0; n < count; ++n)
      links.push_back("http://c" + std::to_string(i) + "/" + std::to_string(n));
    server_.Serve(path, Feed(links));
    urls.push_back(server_.Url(path));
  }
  ASSERT_GT(FeedWithLinks(std::vector<std::string>(120, "http://c1/00")).size(), 10 * kBudget);
  struct Case {
    const char* name;
    size_t aheadBytes;
    size_t mostSteps;
    bool trim;
  };
  auto runWith = [&](const Case& c, std::vector<std::string>& files) {
    StateFolder state;
    backoff_ = std::make_shared<FetchBackoff>([this] { return now_; });
    ChannelEntries entries = ChannelsStoredInPart(urls);
    RecordingFrame frame;
    auto job = std::make_unique<UpdateJob>();
    job->pFrame = &frame;
    job->pEntries = std::make_unique<ChannelEntries>(std::move(entries));
    job->backoff = backoff_;
    job->aheadBytes = c.aheadBytes;
    job->mostSteps = c.mostSteps;
    job->trimEachChannel = c.trim;
    UpdateThreadProc(std::move(job));
    files.clear();
    for (const std::string& url : urls)
      files.push_back(StoredItems(url));
    return frame.Lines();
  };
  std::vector<std::string> defaultFiles;
  const Lines byDefault = runWith(
      {"default", ChannelPrefetcher::kAheadBytes, UpdateJob().mostSteps, false}, defaultFiles);
  ASSERT_EQ(ByChannel(byDefault).size(), static_cast<size_t>(kChannels));
  for (const Case& c :
       {Case{"one step, small budget", kBudget, 1, true},
        Case{"two steps, small budget", kBudget, 2, true},
        Case{"two steps, default budget", ChannelPrefetcher::kAheadBytes, 2, false}}) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> files;
    const Lines lines = runWith(c, files);
    EXPECT_EQ(ByChannel(lines), ByChannel(byDefault));
    EXPECT_EQ(files, defaultFiles);
  }
  EXPECT_EQ(ByChannel(byDefault)["1"][1], "1126 " + urls[1] + " 120 120");  // started from fresh
}

// While the tool (here a child process) holds one channel's data file, the other channels' steps
// go on and write their files; the frame hears that the channel taken first is at work, and the
// rest waits for it: the messages go out in the order the channels were taken, each channel's
// together.
TEST_F(PoliteUpdateTest, AHeldDataFileHoldsBackOnlyItsOwnStep) {
  StateFolder state;
  const std::string held = server_.Url("/held.xml");
  const std::string free = server_.Url("/free.xml");
  Store(held, {});
  Store(free, {});
  const std::string heldBefore = ReadFileBytes(DataFilePath(held));
  server_.Serve("/held.xml", Feed({"http://h/1"}));
  // The second answer comes once the first channel's step waits for its file.
  server_.Serve("/free.xml", [&] {
    DoneBeforeAnyoneWaitsForLockOf(GetDataDir() + "/.lock", [] { return false; });
    return Feed({"http://f/1"});
  });
  auto holder = std::make_unique<HoldingProcess>(
      [&] { return std::make_unique<DataFileLock>(DataFilePath(held)); });
  ASSERT_TRUE(holder->Holds());
  RecordingFrame frame;
  auto job = std::make_unique<UpdateJob>();
  job->pFrame = &frame;
  job->pEntries = std::make_unique<ChannelEntries>(
      ChannelEntries{Channel("占用", held), Channel("空闲", free)});
  std::thread worker(UpdateThreadProc, std::move(job));
  const bool freeWritten =
      Eventually([&] { return StoredItems(free) == free + ": http://f/1|http://f/1|0"; });
  const Lines meanwhile = frame.Lines();
  // Its bytes, unlocked: this process's own lock of it is the waiting step's.
  const std::string heldMeanwhile = ReadFileBytes(DataFilePath(held));
  holder->LetGo();
  worker.join();
  EXPECT_TRUE(freeWritten) << "the free channel's step waited for the held file";
  EXPECT_EQ(meanwhile, Lines{"1125 0 0"});  // the first channel is at work, the second waits
  EXPECT_EQ(heldMeanwhile, heldBefore);
  EXPECT_EQ(frame.Lines(),
            (Lines{"1125 0 0", "1128 0 1", "1126 " + held + " 1 1", "1127 0", "1125 0 1",
                   "1125 1 0", "1128 1 1", "1126 " + free + " 1 1", "1127 1", "1125 1 1", "1129"}));
}

TEST_F(PoliteUpdateTest, AtMostSixAtOnceFromOneHostAndEightInAll) {
  HttpTestServer::Response slow = Feed({"http://s/1"});
  slow.delayMs = 100;
  ChannelEntries oneHost;
  ChannelEntries twoHosts;
  for (int i = 0; i < 12; ++i) {
    const std::string path = "/slow" + std::to_string(i) + ".xml";
    server_.Serve(path, slow);
    oneHost.push_back(Channel("慢", server_.Url(path)));
    twoHosts.push_back(Channel(
        "慢",
        (i % 2 ? "http://localhost:" + std::to_string(server_.Port()) + path : server_.Url(path))));
  }
  {
    StateFolder state;
    Run(oneHost);
    EXPECT_LE(server_.MostAtOnce(), 6);
    EXPECT_GE(server_.MostAtOnce(), 2);
  }
  HttpTestServer second;
  for (int i = 0; i < 12; ++i)
    second.Serve("/slow" + std::to_string(i) + ".xml", slow);
  for (ChannelEntry& e : twoHosts) {
    const size_t path = e.strLink.find("/slow");
    const bool local = e.strLink.find("localhost") != std::string::npos;
    e.strLink = (local ? "http://localhost:" + std::to_string(second.Port())
                       : "http://127.0.0.1:" + std::to_string(second.Port())) +
                e.strLink.substr(path);
  }
  StateFolder state;
  Run(twoHosts);
  EXPECT_LE(second.MostAtOnce(), 8);
}

// Asked to stop while the first channel is announced, the worker finishes and announces the
// channels whose steps had begun (at most as many as run at once) and leaves the rest alone.
TEST_F(PoliteUpdateTest, StoppingAbandonsThePrefetchedChannels) {
  StateFolder state;
  ChannelEntries entries;
  for (int i = 0; i < 20; ++i) {
    const std::string path = "/f" + std::to_string(i) + ".xml";
    server_.Serve(path, Feed({"http://x/" + std::to_string(i)}));
    entries.push_back(Channel("频道", server_.Url(path)));
  }
  auto stop = std::make_shared<std::atomic<bool>>(false);
  class StoppingFrame : public FrameMessageSink {
   public:
    explicit StoppingFrame(std::atomic<bool>& stop) : stop_(stop) {}
    void SendToFrame(FrameMessage m) override {
      if (m.msg == WM_CHANNEL_UPDATING && m.lParam == 0) stop_ = true;
      inner.SendToFrame(std::move(m));
    }
    RecordingFrame inner;

   private:
    std::atomic<bool>& stop_;
  } frame(*stop);
  auto job = std::make_unique<UpdateJob>();
  job->pFrame = &frame;
  job->pEntries = std::make_unique<ChannelEntries>(entries);
  job->stopRequested = stop;
  UpdateThreadProc(std::move(job));
  // Each channel announced whole, and a data file for those alone.
  const Lines lines = frame.inner.Lines();
  const std::map<std::string, Lines> channels = ByChannel(lines);
  ASSERT_GE(channels.size(), 1u) << ::testing::PrintToString(lines);
  EXPECT_LE(channels.size(), ChannelPrefetcher::kAhead);
  for (const auto& [j, messages] : channels)
    EXPECT_EQ(messages.size(), 4u) << j;
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(FileExists(DataFilePath(entries[i].strLink)), channels.count(std::to_string(i)) > 0)
        << i;
  }
}

// A stop cancels the downloads under way, however slowly their servers send: the worker ends
// at once, and the channels it had not merged stay as they were.
TEST_F(PoliteUpdateTest, StoppingCancelsTheDownloadsUnderWay) {
  StateFolder state;
  const DownloadLimits saved = GetDownloadLimits();
  DownloadLimits patient = saved;
  patient.totalTimeoutSeconds = 3600;  // only the stop can end these downloads
  SetDownloadLimits(patient);
  HttpTestServer::Response dripping;  // two bytes a second, for an hour
  dripping.body = std::string(7200, 'x');
  dripping.blockSize = 2;
  dripping.pauseMs = 1000;
  dripping.headerPauseMs = 0;
  auto drips = std::make_unique<HttpTestServer>();
  drips->Serve("/a.xml", dripping);
  drips->Serve("/b.xml", dripping);
  const std::string stored = drips->Url("/a.xml");
  const std::string fresh = drips->Url("/b.xml");
  Store(stored, {"http://kept/1"});
  const std::string before = ReadFileBytes(DataFilePath(stored));
  RecordingFrame frame;
  auto stop = std::make_shared<std::atomic<bool>>(false);
  auto job = std::make_unique<UpdateJob>();
  job->pFrame = &frame;
  job->pEntries =
      std::make_unique<ChannelEntries>(ChannelEntries{Channel("慢", stored), Channel("新", fresh)});
  job->stopRequested = stop;
  std::promise<void> ended;
  std::thread worker([&] {
    UpdateThreadProc(std::move(job));
    ended.set_value();
  });
  ASSERT_TRUE(Eventually([&] { return drips->Hits("/a.xml") + drips->Hits("/b.xml") == 2; }));
  *stop = true;
  const bool endedAtOnce =
      ended.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  drips.reset();  // if the worker still waits, its servers go away
  worker.join();
  SetDownloadLimits(saved);
  EXPECT_TRUE(endedAtOnce) << "the worker waited for its downloads";
  EXPECT_EQ(frame.Lines(), Lines{"1129"});
  EXPECT_EQ(ReadFileBytes(DataFilePath(stored)), before);
  EXPECT_FALSE(FileExists(DataFilePath(fresh)));
}

// A server that holds its answer back holds back only its own channel: the others are merged
// and announced meanwhile, the slow one once it answers.
TEST_F(PoliteUpdateTest, ASlowChannelHoldsBackNoOther) {
  StateFolder state;
  std::mutex mutex;
  std::condition_variable answered;
  bool release = false;
  server_.Serve("/slow.xml", [&] {
    std::unique_lock<std::mutex> lock(mutex);
    answered.wait(lock, [&] { return release; });
    return Feed({"http://s/1"});
  });
  server_.Serve("/fast.xml", Feed({"http://f/1"}));
  Store(server_.Url("/slow.xml"), {});
  Store(server_.Url("/fast.xml"), {});
  RecordingFrame frame;
  auto job = std::make_unique<UpdateJob>();
  job->pFrame = &frame;
  job->pEntries = std::make_unique<ChannelEntries>(ChannelEntries{
      Channel("慢", server_.Url("/slow.xml")), Channel("快", server_.Url("/fast.xml"))});
  std::thread worker(UpdateThreadProc, std::move(job));
  const bool fastFirst = Eventually([&] {
    const Lines lines = frame.Lines();
    return std::find(lines.begin(), lines.end(), "1125 1 1") != lines.end();
  });
  {
    std::lock_guard<std::mutex> lock(mutex);
    release = true;
  }
  answered.notify_all();
  worker.join();
  EXPECT_TRUE(fastFirst) << "the fast channel waited for the slow one";
  EXPECT_EQ(frame.Lines(),
            (Lines{"1125 1 0", "1128 1 1", "1126 " + server_.Url("/fast.xml") + " 1 1", "1127 1",
                   "1125 1 1", "1125 0 0", "1128 0 1", "1126 " + server_.Url("/slow.xml") + " 1 1",
                   "1127 0", "1125 0 1", "1129"}));
}

}  // namespace
