// Which fetches the prefetcher starts, and when: the channel with the largest stored file first,
// the others in the list's order, and the next downloads while the channels taken so far are
// still held by their takers.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fetch/channel_prefetcher.h"
#include "fetch/update_test_support.h"
#include "store/data_file_name.h"
#include "support/http_test_server.h"

namespace {

class FetchAheadOrderTest : public ::testing::Test {
 protected:
  // Serves `path` with a small feed, noting each request in the order they come. No answer goes
  // out before `firstRound_` requests have come, so a request of the next round cannot overtake
  // one of the first on a busy machine. (The bound on the wait only keeps a broken prefetcher
  // from hanging the test.)
  void Serve(const std::string& path) {
    HttpTestServer::Response r;
    r.body = FeedWithLinks({"http://x" + path});
    server_.Serve(path, HttpTestServer::Generator([this, r, path] {
                    std::unique_lock<std::mutex> lock(mutex_);
                    asked_.push_back(path);
                    arrived_.notify_all();
                    arrived_.wait_for(lock, std::chrono::seconds(30),
                                      [this] { return asked_.size() >= firstRound_; });
                    return r;
                  }));
  }
  std::vector<std::string> Asked() {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_;
  }
  // A data file for `url` with `items` items.
  static void Store(const std::string& url, int items) {
    std::vector<std::string> links;
    for (int i = 0; i < items; ++i)
      links.push_back("http://stored/" + std::to_string(i));
    CRssDoc doc;
    ASSERT_EQ(doc.Load(url, FeedWithLinks(links), 1000), "");
    ASSERT_EQ(doc.Save(), "");
  }

  StateFolder state_;
  HttpTestServer server_;
  FetchBackoff backoff_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> asked_;
  size_t firstRound_ = 0;
};

TEST_F(FetchAheadOrderTest, TheLargestStoredChannelStartsFirst) {
  // Two at once, so that the first two requests are the whole first round.
  const struct {
    size_t ahead;
    std::set<std::string> firstRound;
  } cases[] = {
      {2, {"/c3", "/c0"}},  // the largest stored file, then the list's first
      {1, {"/c0"}},         // one at a time: the list's order
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ahead);
    StateFolder state;
    asked_.clear();
    firstRound_ = c.firstRound.size();
    const int stored[] = {0, 30, 5, 60, 10};  // items stored per channel; c0 has no file
    std::vector<FetchTask> tasks;
    for (int i = 0; i < 5; ++i) {
      const std::string path = "/c" + std::to_string(i);
      Serve(path);
      if (stored[i] > 0) Store(server_.Url(path), stored[i]);
      tasks.push_back(FetchTask{server_.Url(path), "", 1000, "", nullptr});
    }
    ChannelPrefetcher prefetcher(tasks, backoff_, c.ahead);
    for (;;) {
      ChannelFetch fetch;
      const size_t k = prefetcher.TakeNext(fetch);
      if (k == ChannelPrefetcher::kNone) break;
      EXPECT_EQ(fetch.outcome, ChannelFetch::kParsed);
      prefetcher.Release(k);
    }
    const std::vector<std::string> asked = Asked();
    ASSERT_EQ(asked.size(), 5u);
    EXPECT_EQ(std::set<std::string>(asked.begin(), asked.begin() + c.firstRound.size()),
              c.firstRound);
  }
}

TEST_F(FetchAheadOrderTest, ChannelsHeldByTheirTakersHoldBackNoDownload) {
  // Twice as many channels as are fetched ahead, every one taken and none released yet (as
  // steps that wait for their turn): each is still downloaded and handed over.
  constexpr size_t kChannels = 2 * ChannelPrefetcher::kAhead;
  std::vector<FetchTask> tasks;
  for (size_t i = 0; i < kChannels; ++i) {
    const std::string path = "/h" + std::to_string(i);
    Serve(path);
    tasks.push_back(FetchTask{server_.Url(path), "", 1000, "", nullptr});
  }
  auto stop = std::make_shared<std::atomic<bool>>(false);
  ChannelPrefetcher prefetcher(tasks, backoff_, ChannelPrefetcher::kAhead, stop);
  std::vector<size_t> held;
  std::atomic<size_t> taken{0};
  std::thread taker([&] {
    for (size_t i = 0; i < kChannels; ++i) {
      ChannelFetch fetch;
      const size_t k = prefetcher.TakeNext(fetch);
      if (k == ChannelPrefetcher::kNone) break;
      held.push_back(k);
      ++taken;
    }
  });
  EXPECT_TRUE(Eventually([&] { return taken == kChannels; }))
      << Asked().size() << " of " << kChannels << " asked, " << taken << " taken";
  *stop = true;  // a taker still waiting gives up
  taker.join();
  for (const size_t k : held)
    prefetcher.Release(k);
}

}  // namespace
