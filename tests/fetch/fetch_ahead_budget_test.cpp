// The bytes held ahead by the prefetcher share one budget: a feed many times larger still
// updates, endless answers fetched at once each end with their failure, and what the budget
// holds never passes it.

#include <gtest/gtest.h>

#include "fetch/channel_prefetcher.h"
#include "fetch/update_test_support.h"
#include "store/fetch_state.h"
#include "support/http_test_server.h"

namespace {

constexpr size_t kBudget = 64 * 1024;
constexpr int kMaxItems = 1000;

// An RSS text of about `bytes`, in items of about 1 KB.
std::string FeedOfSize(size_t bytes) {
  std::string feed = "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss><channel><title>t</title>";
  const std::string filler(900, 'x');
  for (int i = 0; feed.size() < bytes; ++i) {
    const std::string link = "http://big/" + std::to_string(i);
    feed += "<item><title>" + link + "</title><link>" + link + "</link><description>" + filler +
            "</description></item>";
  }
  return feed + "</channel></rss>";
}

class FetchAheadBudgetTest : public ::testing::Test {
 protected:
  struct Taken {
    ChannelFetch::Outcome outcome;
    bool overBudget;
    std::string parseError;
    int items;
  };

  // Takes every task's result, in the order they come, by task.
  static std::vector<Taken> TakeAll(ChannelPrefetcher& prefetcher, size_t count) {
    std::vector<Taken> taken(count);
    for (;;) {
      ChannelFetch fetch;
      const size_t k = prefetcher.TakeNext(fetch);
      if (k == ChannelPrefetcher::kNone) break;
      taken[k] = {fetch.outcome, fetch.answer.overBudget, fetch.parseError,
                  fetch.fresh.GetItemCount()};
      prefetcher.Release(k);
    }
    return taken;
  }

  StateFolder state_;
  HttpTestServer server_;
  FetchBackoff backoff_;
};

// Two feeds ten times the budget, fetched at once: the first to need more than is left goes
// past the budget, the other is stopped and asked again once the first has been taken (not
// before: nothing is taken until it was stopped), and both update, with or without an announced
// length.
TEST_F(FetchAheadBudgetTest, FeedsTenTimesTheBudgetStillUpdate) {
  const std::string big = FeedOfSize(10 * kBudget);
  CRssDoc expected;
  ASSERT_EQ(expected.Load("http://big/", big, kMaxItems), "");
  ASSERT_GT(expected.GetItemCount(), 500);
  for (const bool announced : {true, false}) {
    SCOPED_TRACE(announced ? "announced length" : "no length");
    const std::string tag = announced ? "a" : "n";
    std::vector<FetchTask> tasks;
    for (const std::string name : {"/big1", "/big2"}) {
      HttpTestServer::Response r;
      r.body = big;
      r.announceLength = announced;
      server_.Serve(name + tag, r);
      tasks.push_back(FetchTask{server_.Url(name + tag), "", kMaxItems, "", nullptr});
    }
    const std::string big1 = "/big1" + tag;
    const std::string big2 = "/big2" + tag;
    ChannelPrefetcher prefetcher(tasks, backoff_, ChannelPrefetcher::kAhead, nullptr, kBudget);
    // Nothing is taken yet: the one past the budget holds its place, so the other was stopped
    // and waits for it.
    ASSERT_TRUE(Eventually([&] { return prefetcher.StoppedForBudget() == 1; }));
    const std::vector<Taken> taken = TakeAll(prefetcher, tasks.size());
    EXPECT_EQ(prefetcher.StoppedForBudget(), 1u);
    EXPECT_EQ(server_.Hits(big1) + server_.Hits(big2), 3);
    for (size_t k = 0; k < tasks.size(); ++k) {
      SCOPED_TRACE(tasks[k].url);
      EXPECT_EQ(taken[k].outcome, ChannelFetch::kParsed);
      EXPECT_FALSE(taken[k].overBudget);
      EXPECT_EQ(taken[k].parseError, "");
      EXPECT_EQ(taken[k].items, expected.GetItemCount());
      // Being stopped for the budget is no failure of the feed.
      EXPECT_TRUE(ReadFetchState(tasks[k].url).empty());
    }
    EXPECT_LE(prefetcher.HeldBytesHighWater(), kBudget);
  }
}

// Small feeds fetched at once share the budget without being stopped: each is asked once.
TEST_F(FetchAheadBudgetTest, FeedsWithinTheBudgetAreAskedOnce) {
  std::vector<FetchTask> tasks;
  const std::string feed = FeedOfSize(kBudget / 16);
  for (int i = 0; i < 16; ++i) {
    const std::string path = "/small" + std::to_string(i);
    HttpTestServer::Response r;
    r.body = feed;
    server_.Serve(path, r);
    tasks.push_back(FetchTask{server_.Url(path), "", kMaxItems, "", nullptr});
  }
  ChannelPrefetcher prefetcher(tasks, backoff_, ChannelPrefetcher::kAhead, nullptr, kBudget);
  const std::vector<Taken> taken = TakeAll(prefetcher, tasks.size());
  for (size_t k = 0; k < tasks.size(); ++k) {
    SCOPED_TRACE(tasks[k].url);
    EXPECT_EQ(taken[k].outcome, ChannelFetch::kParsed);
    EXPECT_EQ(server_.Hits("/small" + std::to_string(k)), 1);
  }
  EXPECT_LE(prefetcher.HeldBytesHighWater(), kBudget);
}

// Eight endless answers at once: one at a time runs to the download limit and fails with it, the
// others wait within the budget; each ends as a failed download, counted as the feed's failure.
TEST_F(FetchAheadBudgetTest, EndlessAnswersAtOnceEachEndWithTheirFailure) {
  const DownloadLimits saved = GetDownloadLimits();
  DownloadLimits limits = saved;
  limits.maxBodyBytes = 4 * kBudget;
  SetDownloadLimits(limits);
  HttpTestServer::Response endless;
  endless.announceLength = false;
  endless.endless = true;
  endless.body = std::string(8192, 'x');
  std::vector<FetchTask> tasks;
  for (int i = 0; i < 8; ++i) {
    const std::string path = "/endless" + std::to_string(i);
    server_.Serve(path, endless);
    // Six from one host at most: the others come from a second name of the same server.
    const std::string host = i % 2 == 0 ? "127.0.0.1" : "localhost";
    tasks.push_back(FetchTask{"http://" + host + ":" + std::to_string(server_.Port()) + path, "", 0,
                              "", nullptr});
  }
  ChannelPrefetcher prefetcher(tasks, backoff_, ChannelPrefetcher::kAhead, nullptr, kBudget);
  const std::vector<Taken> taken = TakeAll(prefetcher, tasks.size());
  SetDownloadLimits(saved);
  for (size_t k = 0; k < tasks.size(); ++k) {
    SCOPED_TRACE(tasks[k].url);
    EXPECT_EQ(taken[k].outcome, ChannelFetch::kDownloadFailed);
    EXPECT_FALSE(taken[k].overBudget);
    EXPECT_EQ(ReadFetchState(tasks[k].url).failures, 1);
  }
  EXPECT_LE(prefetcher.HeldBytesHighWater(), kBudget);
}

}  // namespace
