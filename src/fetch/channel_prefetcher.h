#pragma once

// The network half of a worker's channel updates, run ahead of the worker: up to 8 channels
// are downloaded and parsed at once, at most 6 from one host, while the worker takes the
// results in its own order and makes each channel's exclusive step itself. A channel waits for
// every earlier channel of the same data file to be taken and released, so that it sends the
// validators and sees the file the one-at-a-time order would have left it.

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fetch/download.h"
#include "fetch/fetch_backoff.h"
#include "store/rss_doc.h"

// One channel to fetch, copied from its record.
struct FetchTask {
  std::string url;
  std::string encoding;
  int maxItems = 0;
};

// What fetching one channel gave, before its exclusive step.
struct ChannelFetch {
  enum Outcome {
    kDownloadFailed,
    kSkipped,      // the server asked for a pause (now or earlier) until `skippedUntil`
    kNotModified,  // a 304 to the validators sent
    kEmpty,        // an answer without a body
    kParsed,       // `fresh` holds the feed, or `parseError` says why not
  };
  Outcome outcome = kDownloadFailed;
  std::time_t skippedUntil = 0;
  DownloadAnswer answer;
  CRssDoc fresh;
  std::string parseError;
};

// Fetches one channel now: skipped while the book says so; conditional (with the stored
// validators, when its data file exists) when `conditional`; a 429 or 503 with Retry-After is
// entered in the book.
ChannelFetch FetchChannel(const FetchTask& task, FetchBackoff& backoff, bool conditional,
                          const std::atomic<bool>* cancel);

class ChannelPrefetcher {
 public:
  static constexpr size_t kAhead = 8;
  static constexpr size_t kPerHost = 6;

  // `ahead` below kAhead fetches fewer at once (1: one channel at a time).
  ChannelPrefetcher(std::vector<FetchTask> tasks, FetchBackoff& backoff, size_t ahead = kAhead);
  // Abandons what has not been taken: running downloads are cancelled and awaited.
  ~ChannelPrefetcher();
  ChannelPrefetcher(const ChannelPrefetcher&) = delete;
  ChannelPrefetcher& operator=(const ChannelPrefetcher&) = delete;

  // Waits for task k's result and hands it over. Tasks are taken in order, each once.
  ChannelFetch Take(size_t k);
  // Task k's exclusive step is over: its place and its data file are free for later tasks.
  void Release(size_t k);

 private:
  enum State { kWaiting, kRunning, kDone, kTaken, kReleased };
  struct Slot {
    FetchTask task;
    std::string host;
    std::string dataFile;
    State state = kWaiting;
    ChannelFetch result;
  };

  void Run();
  // The next task a pool thread may start, or the number of tasks when none may. Called with
  // the mutex held.
  size_t NextEligible() const;

  std::vector<Slot> slots_;
  FetchBackoff& backoff_;
  std::atomic<bool> cancel_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  size_t firstUnreleased_ = 0;
  size_t ahead_ = kAhead;
  size_t perHost_ = kPerHost;
  std::vector<std::thread> pool_;
};
