#include "fetch/update_worker.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <functional>

#include <gtest/gtest.h>

#include "fetch/update_test_support.h"
#include "store/data_file_name.h"
#include "store/http_validators.h"
#include "support/data_file_bytes.h"
#include "support/http_test_server.h"

namespace {

using Lines = std::vector<std::string>;

class UpdateWorkerTest : public ::testing::Test {
 protected:
  void ServeFeed(const std::string& path, const std::vector<std::string>& links) {
    HttpTestServer::Response r;
    r.body = FeedWithLinks(links);
    server_.Serve(path, r);
  }

  // Stores a data file for `url` holding these links; the first `read` of them marked read.
  void Store(const std::string& url, const std::vector<std::string>& links, int read = 0) {
    CRssDoc doc;
    ASSERT_EQ(doc.Load(url, FeedWithLinks(links), 500), "");
    for (int i = 0; i < read; ++i)
      doc.MarkRead(i);
    ASSERT_EQ(doc.Save(), "");
  }

  CRssDoc StoredDoc(const std::string& url) {
    CRssDoc doc;
    EXPECT_EQ(doc.ReadDataFile(DataFilePath(url)), "");
    return doc;
  }

  void Run(ChannelEntries entries, std::shared_ptr<std::atomic<bool>> stop = nullptr) {
    auto job = std::make_unique<UpdateJob>();
    job->pFrame = &frame_;
    job->pEntries = std::make_unique<ChannelEntries>(std::move(entries));
    job->stopRequested = stop;
    // One channel at a time, so the channels come in list order (polite_update_test.cpp has
    // them fetched at once).
    job->fetchAhead = 1;
    UpdateThreadProc(std::move(job));
  }

  StateFolder state_;
  HttpTestServer server_;
  RecordingFrame frame_;
};

TEST_F(UpdateWorkerTest, SuccessWithNewItems) {
  const std::string url = server_.Url("/a.xml");
  ServeFeed("/a.xml", {"http://x/1", "http://x/2", "http://x/3"});
  Store(url, {"http://x/1"}, 1);
  Run({Channel("甲", url)});
  EXPECT_EQ(frame_.Lines(),
            (Lines{"1125 0 0", "1128 0 2", "1126 " + url + " 2 3", "1127 0", "1125 0 1", "1129"}));
  ASSERT_EQ(frame_.newItems_.size(), 1u);
  EXPECT_EQ(frame_.newItems_[0][0].m_strLink, "http://x/2");
  const CRssDoc saved = StoredDoc(url);
  ASSERT_EQ(saved.GetItemCount(), 3);
  EXPECT_EQ(saved.GetItem(0).m_bRead, 1);  // the stored read flag survives the merge
  EXPECT_EQ(server_.Hits("/a.xml"), 1);
}

TEST_F(UpdateWorkerTest, SuccessWithNothingNewSendsNoNewItems) {
  const std::string url = server_.Url("/a.xml");
  ServeFeed("/a.xml", {"http://x/1", "http://x/2"});
  Store(url, {"http://x/1", "http://x/2"}, 1);
  Run({Channel("甲", url)});
  EXPECT_EQ(frame_.Lines(),
            (Lines{"1125 0 0", "1126 " + url + " 1 2", "1127 0", "1125 0 1", "1129"}));
}

TEST_F(UpdateWorkerTest, FailuresAreReportedAndTheWorkerGoesOn) {
  HttpTestServer::Response page;
  page.status = 404;
  page.body = "<html>gone</html>";
  server_.Serve("/page", page);
  const int closedPort = [] {
    HttpTestServer gone;
    return gone.Port();
  }();
  const std::string offline = "http://127.0.0.1:" + std::to_string(closedPort) + "/rss";
  const std::string good = server_.Url("/good.xml");
  ServeFeed("/good.xml", {"http://x/1"});
  Store(offline, {"http://kept/1"});

  Run({Channel("断网", offline), Channel("网页", server_.Url("/page")), Channel("好", good)});
  EXPECT_EQ(frame_.Lines(),
            (Lines{"1125 0 0", "1132 更新频道\"断网\"失败！请查看网络连接稍后再试。", "1125 0 1",
                   "1125 1 0", "1132 更新频道\"网页\"失败！服务器返回 404（找不到该频道）。",
                   "1125 1 1", "1125 2 0", "1126 " + good + " 1 1", "1127 2", "1125 2 1", "1129"}));
  EXPECT_EQ(StoredDoc(offline).GetItem(0).m_strLink, "http://kept/1");  // untouched
}

// A server that answers with nothing (an empty 200, or a 404) has no feed: the failure is shown and
// the stored items stay as they are; nothing is written for a channel that had no file.
TEST_F(UpdateWorkerTest, EmptyAnswerIsAFailure) {
  HttpTestServer::Response empty;
  empty.status = 404;
  server_.Serve("/empty404", empty);
  empty.status = 200;
  server_.Serve("/empty200", empty);
  const std::string stored = server_.Url("/empty200");
  Store(stored, {"http://kept/1"});

  Run({Channel("空", server_.Url("/empty404")), Channel("旧", stored)});
  EXPECT_EQ(
      frame_.Lines(),
      (Lines{"1125 0 0", "1132 更新频道\"空\"失败！服务器返回 404（找不到该频道）。", "1125 0 1",
             "1125 1 0", "1132 更新频道\"旧\"失败！不是有效RSS文件格式。", "1125 1 1", "1129"}));
  EXPECT_FALSE(FileExists(DataFilePath(server_.Url("/empty404"))));
  EXPECT_EQ(StoredDoc(stored).GetItem(0).m_strLink, "http://kept/1");
  EXPECT_EQ(server_.Hits("/empty404"), 1);
}

// A channel without a data file (the first update after a start with an empty store, or after
// an import) starts from the feed it just fetched: the server is asked once.
TEST_F(UpdateWorkerTest, ChannelWithoutDataFileIsFetchedOnceAndAnnouncesNothing) {
  const std::string url = server_.Url("/new.xml");
  ServeFeed("/new.xml", {"http://x/1", "http://x/2"});
  Run({Channel("新", url)});
  EXPECT_EQ(frame_.Lines(),
            (Lines{"1125 0 0", "1126 " + url + " 2 2", "1127 0", "1125 0 1", "1129"}));
  EXPECT_EQ(server_.Hits("/new.xml"), 1);
  EXPECT_EQ(StoredDoc(url).GetItemCount(), 2);
}

TEST_F(UpdateWorkerTest, DeletedAndUnmarkedRecordsAreSkipped) {
  ServeFeed("/a.xml", {"http://x/1"});
  const std::string url = server_.Url("/a.xml");
  ChannelEntry deleted = Channel("删", url);
  deleted.bDeleted = 1;
  Run({deleted, Channel("未选", url, 0), Channel("选", url)});
  const Lines lines = frame_.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "1125 2 0");
  EXPECT_EQ(lines.back(), "1129");
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find("1125 0"), std::string::npos);
    EXPECT_EQ(line.find("1125 1"), std::string::npos);
  }
}

// The job's prelude (the account's sync) runs before any channel, and a channel of the sync's
// server is never fetched from its own address, neither one the server has nor one it lost.
TEST_F(UpdateWorkerTest, PreludeRunsFirstAndChannelsOfTheServerAreNotFetched) {
  // The job (and its prelude) ends with the worker: what the prelude saw outlives it here.
  int hitsThen = -1;
  struct Prelude : UpdatePrelude {
    Prelude(HttpTestServer& server, int& hitsThen) : server(server), hitsThen(hitsThen) {}
    void Run(FrameMessageSink& frame) override {
      hitsThen = server.Hits("/local.xml");
      FrameMessage message;
      message.msg = WM_UPDATE_ERROR;
      message.text = std::make_unique<std::string>("prelude");
      frame.SendToFrame(std::move(message));
    }
    HttpTestServer& server;
    int& hitsThen;
  };
  ServeFeed("/local.xml", {"http://x/1"});
  ServeFeed("/synced.xml", {"http://x/2"});
  ServeFeed("/gone.xml", {"http://x/3"});
  Store(server_.Url("/local.xml"), {"http://x/1"});
  ChannelEntry synced = Channel("同步", server_.Url("/synced.xml"));
  synced.nSyncFeedId = 5;
  ChannelEntry gone = Channel("已不在", server_.Url("/gone.xml"));
  gone.nSyncFeedId = -6;
  auto job = std::make_unique<UpdateJob>();
  job->pFrame = &frame_;
  job->pEntries = std::make_unique<ChannelEntries>(
      ChannelEntries{synced, Channel("本地", server_.Url("/local.xml")), gone});
  job->prelude = std::make_unique<Prelude>(server_, hitsThen);
  UpdateThreadProc(std::move(job));
  const Lines lines = frame_.Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), "1132 prelude");
  EXPECT_EQ(lines[1], "1125 1 0");
  EXPECT_EQ(hitsThen, 0);
  EXPECT_EQ(server_.Hits("/local.xml"), 1);
  EXPECT_EQ(server_.Hits("/synced.xml"), 0);
  EXPECT_EQ(server_.Hits("/gone.xml"), 0);
}

// A data file that does not read whole is rebuilt from the feed, but only once the file as it
// was is kept beside it.
TEST_F(UpdateWorkerTest, UnreadableDataFileIsKeptBesideItAndRebuiltFromTheFeed) {
  const std::string url = server_.Url("/a.xml");
  ServeFeed("/a.xml", {"http://x/1", "http://x/2"});
  const std::string path = DataFilePath(url);
  const struct {
    const char* what;
    std::function<std::string(std::string)> damage;
  } cases[] = {
      {"truncated", [](std::string b) { return b.substr(0, b.size() - 5); }},
      {"a byte of the magic changed", [](std::string b) { return b.replace(3, 1, "m"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Store(url, {"http://x/1", "http://x/2"}, 2);
    const std::string damaged = c.damage(ReadFileBytes(path));
    WriteFileBytes(path, damaged);
    RecordingFrame frame;
    auto job = std::make_unique<UpdateJob>();
    job->pFrame = &frame;
    job->pEntries = std::make_unique<ChannelEntries>(ChannelEntries{Channel("坏", url)});
    UpdateThreadProc(std::move(job));
    EXPECT_EQ(frame.Lines(), (Lines{"1125 0 0", "1128 0 2", "1126 " + url + " 2 2", "1127 0",
                                    "1125 0 1", "1129"}));
    EXPECT_EQ(StoredDoc(url).GetItemCount(), 2);
    const std::vector<std::string> kept = FilesStartingWith(path + ".damaged-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadFileBytes(kept[0]), damaged);
    std::remove(kept[0].c_str());
  }
}

// Nothing that did not reach the data file is announced or counted: the channel fails with the
// save's message, and the file stays as it was.
TEST_F(UpdateWorkerTest, ASaveThatFailsIsReportedAndAnnouncesNothing) {
  const std::string url = server_.Url("/a.xml");
  ServeFeed("/a.xml", {"http://x/1", "http://x/2", "http://x/3"});
  Store(url, {"http://x/1"});
  const std::string path = DataFilePath(url);
  const std::string before = ReadFileBytes(path);
  chmod(path.c_str(), 0444);  // read-only: the save fails
  Run({Channel("只读", url)});
  chmod(path.c_str(), 0644);
  EXPECT_EQ(frame_.Lines(),
            (Lines{"1125 0 0", "1132 更新频道\"只读\"失败！保存文件失败！", "1125 0 1", "1129"}));
  EXPECT_TRUE(frame_.newItems_.empty());
  EXPECT_EQ(ReadFileBytes(path), before);
}

// Every request of an update is made where the per-host limit counts it: a channel's step
// between its first message and its last downloads nothing, also for a channel without a data
// file and after a 304 that finds its data file unreadable.
TEST_F(UpdateWorkerTest, AChannelsStepMakesNoRequest) {
  const std::string url = server_.Url("/a.xml");
  HttpTestServer::Response feed;
  feed.body = FeedWithLinks({"http://x/1"});
  feed.etag = "\"v1\"";
  server_.Serve("/a.xml", feed);
  const struct {
    const char* what;
    std::function<void()> prepare;
    int hits;
  } cases[] = {
      {"no data file yet", [&] { std::remove(DataFilePath(url).c_str()); }, 1},
      {"a 304 over an unreadable data file",
       [&] {
         Store(url, {"http://x/1"});
         const std::string bytes = ReadFileBytes(DataFilePath(url));
         WriteFileBytes(DataFilePath(url), bytes.substr(0, bytes.size() - 3));
         ASSERT_TRUE(WriteHttpValidators(url, "", HttpValidators{"\"v1\"", ""}));
       },
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare();
    class CountingFrame : public FrameMessageSink {
     public:
      explicit CountingFrame(const HttpTestServer& server) : server_(server) {}
      void SendToFrame(FrameMessage m) override {
        if (m.msg == WM_CHANNEL_UPDATING) hits.push_back(server_.Hits("/a.xml"));
      }
      std::vector<int> hits;

     private:
      const HttpTestServer& server_;
    };
    const int before = server_.Hits("/a.xml");
    CountingFrame frame(server_);
    auto job = std::make_unique<UpdateJob>();
    job->pFrame = &frame;
    job->pEntries = std::make_unique<ChannelEntries>(ChannelEntries{Channel("甲", url)});
    UpdateThreadProc(std::move(job));
    EXPECT_EQ(frame.hits, (std::vector<int>{before + c.hits, before + c.hits}));
  }
}

TEST_F(UpdateWorkerTest, WhateverACrashLeftOfTheValidatorsTheUpdateIsRight) {
  // The validators file is not flushed to disk: it is written once its data file is, so a crash
  // may leave it missing, empty, cut, or as the answer before; never ahead of the data file.
  const std::string url = server_.Url("/a.xml");
  HttpTestServer::Response feed;
  feed.body = FeedWithLinks({"http://x/1", "http://x/2"});
  feed.etag = "\"v2\"";
  server_.Serve("/a.xml", feed);
  const std::string whole = "Gleanpost HTTP validators 1\n" + url + "\n\n\"v2\"\n\n";
  const struct {
    const char* what;
    std::string left;  // what the validators file holds; "-" for no file
    int notModified;   // 304 answers
  } cases[] = {
      {"no file", "-", 0},
      {"an empty file", "", 0},
      {"cut inside the ETag", whole.substr(0, whole.find("v2") + 1), 0},
      {"cut before the last line", whole.substr(0, whole.size() - 1), 0},
      {"the answer before", "Gleanpost HTTP validators 1\n" + url + "\n\n\"v1\"\n\n", 0},
      {"whole", whole, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Store(url, {"http://x/1", "http://x/2"}, 1);
    std::remove(HttpValidatorsPath(url).c_str());
    if (c.left != "-") WriteFileBytes(HttpValidatorsPath(url), c.left);
    const int hits = server_.Hits("/a.xml");
    const int notModified = server_.NotModifiedHits("/a.xml");
    const size_t from = frame_.Lines().size();
    Run({Channel("甲", url)});
    const Lines lines = frame_.Lines();
    EXPECT_EQ(Lines(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end()),
              (Lines{"1125 0 0", "1126 " + url + " 1 2", "1127 0", "1125 0 1", "1129"}));
    EXPECT_EQ(server_.Hits("/a.xml"), hits + 1);
    EXPECT_EQ(server_.NotModifiedHits("/a.xml"), notModified + c.notModified);
    const CRssDoc saved = StoredDoc(url);
    ASSERT_EQ(saved.GetItemCount(), 2);
    EXPECT_EQ(saved.GetItem(0).m_bRead, 1);
    // After the update the file describes the data file whole.
    HttpValidators read;
    ASSERT_TRUE(ReadHttpValidators(url, "", read));
    EXPECT_EQ(read.etag, "\"v2\"");
  }
}

TEST_F(UpdateWorkerTest, TheItemLimitOfTheRecordApplies) {
  const std::string url = server_.Url("/a.xml");
  ServeFeed("/a.xml", {"http://x/3", "http://x/4"});
  Store(url, {"http://x/1", "http://x/2"});
  ChannelEntry entry = Channel("限", url);
  entry.nMaxNewsNum = 3;
  Run({entry});
  const CRssDoc saved = StoredDoc(url);
  ASSERT_EQ(saved.GetItemCount(), 3);
  EXPECT_EQ(saved.GetItem(0).m_strLink, "http://x/2");
  EXPECT_EQ(saved.GetItem(2).m_strLink, "http://x/4");
}

TEST_F(UpdateWorkerTest, AskedToStopItEndsAfterTheCurrentChannel) {
  ServeFeed("/a.xml", {"http://x/1"});
  const std::string url = server_.Url("/a.xml");
  auto stop = std::make_shared<std::atomic<bool>>(false);
  class StoppingFrame : public FrameMessageSink {
   public:
    StoppingFrame(RecordingFrame& inner, std::atomic<bool>& stop) : inner_(inner), stop_(stop) {}
    void SendToFrame(FrameMessage m) override {
      if (m.msg == WM_CHANNEL_UPDATING && m.lParam == 0) stop_ = true;  // the window closes
      inner_.SendToFrame(std::move(m));
    }

   private:
    RecordingFrame& inner_;
    std::atomic<bool>& stop_;
  } stopping(frame_, *stop);
  auto job = std::make_unique<UpdateJob>();
  job->pFrame = &stopping;
  job->pEntries = std::make_unique<ChannelEntries>(
      ChannelEntries{Channel("一", url), Channel("二", url), Channel("三", url)});
  job->stopRequested = stop;
  UpdateThreadProc(std::move(job));
  EXPECT_EQ(frame_.Lines(),
            (Lines{"1125 0 0", "1126 " + url + " 1 1", "1127 0", "1125 0 1", "1129"}));
}

TEST_F(UpdateWorkerTest, NoReadFlagIsLostWhenASaveRacesTheMerge) {
  const std::string url = server_.Url("/a.xml");
  Store(url, {"http://x/1"});
  CRssDoc shown;  // the channel as the reader shows it; the user reads its item
  ASSERT_EQ(shown.Load(url, "", 500), "");
  shown.MarkRead(0);

  CRssDoc fresh;
  ASSERT_EQ(fresh.Load(url, FeedWithLinks({"http://x/1", "http://x/2"}), 500), "");
  CRssDoc stored;
  RssItemArray newItems;
  std::atomic<bool> savedDuringStep{false};
  std::thread reader;
  MergeOptions options;
  options.afterRead = [&] {
    // Between the worker's read and its write, the reader saves the read flag.
    reader = std::thread([&] {
      shown.Save();
      savedDuringStep = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(savedDuringStep) << "a save fell inside the worker's step";
  };
  EXPECT_EQ(MergeIntoDataFile(url, 500, fresh, stored, newItems, options), "");
  reader.join();
  EXPECT_EQ(StoredDoc(url).GetItem(0).m_bRead, 1);
}

}  // namespace

// A channel without a data file takes the fetched document itself: its file holds what the
// feed gave (repeated links, an undated item, the limit's trim), nothing is announced, and the
// fetched document is left empty. A file that appeared since the fetch is merged with instead.
TEST_F(UpdateWorkerTest, AChannelWithoutADataFileTakesTheFetchedDocumentAsItIs) {
  const std::string feed =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss><channel><title>频道</title>"
      "<item><title>一</title><link>http://x/1</link><pubDate>Mon, 02 Jun 2025 08:00:00 "
      "GMT</pubDate></item>"
      "<item><title>一又</title><link>http://x/1</link><description>同一链接</description></item>"
      "<item><title>无日期</title><link>http://x/2</link></item>"
      "<item><title>有 guid</title><link>http://x/1</link><guid>g-1</guid><pubDate>Tue, 03 Jun "
      "2025 08:00:00 GMT</pubDate></item>"
      "<item><title>最旧</title><link>http://x/3</link><pubDate>Sun, 01 Jun 2025 08:00:00 "
      "GMT</pubDate></item>"
      "</channel></rss>";
  struct Case {
    const char* name;
    bool fileAppeared;  // another writer made the data file after the fetch
  };
  for (const Case& c : {Case{"no file", false}, Case{"a file appeared", true}}) {
    SCOPED_TRACE(c.name);
    StateFolder state;
    const std::string url = server_.Url("/a.xml");
    if (c.fileAppeared) Store(url, {"http://old/1"});
    CRssDoc fresh;
    ASSERT_EQ(fresh.Load(url, feed, 4), "");
    ASSERT_EQ(fresh.GetItemCount(), 4);
    CRssDoc copy = fresh;  // what the step started from before: a copy, merged with the feed
    CRssDoc expected;
    RssItemArray expectedNew;
    if (c.fileAppeared) {
      ASSERT_EQ(expected.ReadDataFile(DataFilePath(url)), "");
    } else {
      expected = copy;
    }
    expected.SetMaxItems(4);
    expected.Merge(copy, expectedNew);
    const std::string expectedPath = state.Dir().File("expected");
    ASSERT_EQ(expected.WriteDataFile(expectedPath), "");

    ChannelFetch fetch;
    fetch.startsFromFresh = true;
    MergeOptions options;
    options.fetch = &fetch;
    CRssDoc stored;
    RssItemArray newItems;
    EXPECT_EQ(MergeIntoDataFile(url, 4, fresh, stored, newItems, options), "");
    EXPECT_EQ(ReadFileBytes(DataFilePath(url)), ReadFileBytes(expectedPath));
    EXPECT_EQ(newItems.size(), expectedNew.size());
    EXPECT_EQ(stored.GetItemCount(), expected.GetItemCount());
    EXPECT_EQ(fresh.GetItemCount(), c.fileAppeared ? 4 : 0);
  }
}
