#pragma once

// The network half of a worker's channel updates, run beside the worker: up to 8 channels are
// downloaded at once, at most 6 from one host, and up to 10 are downloading, being parsed or
// parsed and waiting (so the downloads go on while feeds parse); the worker takes each result as
// soon as it is ready, whatever its place in the list, to make that channel's exclusive step
// itself, and bounds what it has taken itself. The channel with the largest stored file starts
// first: its feed takes longest, and started last it would be all an update waits for. Every
// request of an update goes through here (the whole download after a 304 that finds its data file
// unreadable, too), so the limits hold for all of them. A channel waits for every earlier channel
// of the same data file to be taken and released, so that it sends the validators and sees the file
// the one-at-a-time order would have left it.
//
// The bodies held ahead (downloading, or parsed and not yet taken) share one budget of bytes.
// One download at a time may go past it, up to the download limit: the first that needs to.
// Another that needs to then is stopped, its bytes let go, and fetched again once that one has
// been taken; so any number of endless answers cost one allowed download plus the budget, and
// a feed larger than the budget still updates.

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fetch/download.h"
#include "fetch/fetch_backoff.h"
#include "store/rss_doc.h"

class FeedPasswordSource;

// One channel to fetch, copied from its record.
struct FetchTask {
  std::string url;
  std::string encoding;
  int maxItems = 0;
  // The user of a feed behind a password, whose password comes from `passwords` (may be null:
  // then none is sent).
  std::string user;
  FeedPasswordSource* passwords = nullptr;
};

// What fetching one channel gave, before its exclusive step.
struct ChannelFetch {
  enum Outcome {
    kDownloadFailed,  // nothing (whole) came; `answer.refusedRedirect` names a refused move
    kSkipped,         // the server asked for a pause (now or earlier) until `skippedUntil`
    kNotModified,     // a 304 to the validators sent; `stored` holds the data file, read whole
    kEmpty,           // an answer without a body
    kParsed,          // `fresh` holds the feed, or `parseError` says why not
    kHttpFailure,     // a failing status (http_status.h) in `answer.status`; its body unread
    kNoPassword,      // the password could not be had: `passwordError` says why
  };
  Outcome outcome = kDownloadFailed;
  std::time_t skippedUntil = 0;
  DownloadAnswer answer;
  CRssDoc fresh;
  std::string parseError;
  // What the data file held when the 304 came.
  CRssDoc stored;
  // The channel had no data file when it was fetched: its step starts from `fresh`, as if the
  // feed had been read a second time, without asking the server again.
  bool startsFromFresh = false;
  std::string passwordError;
  // The address the feed moved to for good (the last redirect was a 301 or a 308), without
  // any credentials it named; empty when it did not move.
  std::string movedTo;
  // This failure ends a run of failures that FailingForGood (fetch_state.h) takes for a dead
  // feed.
  bool failingForGood = false;
};

// Fetches one channel now: skipped while the book (or, from an earlier process, the channel's
// fetch state) says so; conditional (with the stored validators, when its data file exists)
// when `conditional`; a 429 or 503 with Retry-After is entered in the book and the fetch state.
// Every failure of the server or the network is counted in the fetch state, a success ends the
// count. `cancel` (may be null) stops its downloads. Its bodies are drawn from `budget` (may be
// null); one it refuses is no failure of the feed: `answer.overBudget` says so, and nothing was
// counted or kept. `downloaded` (may be empty) is called once the last request is over, before
// the feed is parsed.
ChannelFetch FetchChannel(const FetchTask& task, FetchBackoff& backoff, bool conditional,
                          const std::atomic<bool>* cancel, DownloadBudget* budget = nullptr,
                          const std::function<void()>& downloaded = nullptr);

class ChannelPrefetcher {
 public:
  static constexpr size_t kAhead = 8;
  static constexpr size_t kPerHost = 6;
  static constexpr size_t kAheadBytes = 8u * 1024 * 1024;
  static constexpr size_t kNone = static_cast<size_t>(-1);
  static constexpr size_t kParsesBeside = 2;

  // `ahead` below kAhead fetches fewer at once (1: one channel at a time, in list order, the
  // next one fetched once the last was taken). Once
  // `stop` (may be null) is set, running downloads are cancelled and nothing more is handed out.
  // `aheadBytes` is the budget of the bodies held ahead.
  ChannelPrefetcher(std::vector<FetchTask> tasks, FetchBackoff& backoff, size_t ahead = kAhead,
                    std::shared_ptr<const std::atomic<bool>> stop = nullptr,
                    size_t aheadBytes = kAheadBytes);
  // Abandons what has not been taken: running downloads are cancelled and awaited.
  ~ChannelPrefetcher();
  ChannelPrefetcher(const ChannelPrefetcher&) = delete;
  ChannelPrefetcher& operator=(const ChannelPrefetcher&) = delete;

  // Waits for a task whose fetch has ended and hands its result over (of those ready, the first
  // in the list). Returns its index, or kNone once every task was taken or the stop is set.
  // Threads may take at once; `order` (may be null) gets how many were taken before this one.
  size_t TakeNext(ChannelFetch& fetch, size_t* order = nullptr);
  // Task k is done with (its exclusive step, and whatever its caller held of it): its data file
  // is free for later tasks.
  void Release(size_t k);

  // The most bytes the budget held at one time so far (the one download past it not counted).
  size_t HeldBytesHighWater() const;
  // How many downloads were stopped for the budget so far (each is fetched again later).
  size_t StoppedForBudget() const;

 private:
  enum State { kWaiting, kRunning, kDone, kTaken, kReleased };
  // What the downloads of one slot draw from the shared budget.
  class SlotBudget : public DownloadBudget {
   public:
    SlotBudget(ChannelPrefetcher& owner, size_t k) : owner_(owner), k_(k) {}
    bool Take(size_t bytes) override { return owner_.TakeBytes(k_, bytes); }

   private:
    ChannelPrefetcher& owner_;
    size_t k_;
  };
  struct Slot {
    FetchTask task;
    std::string host;
    size_t sameFileBefore = kNone;  // the nearest earlier task of the same data file
    State state = kWaiting;
    ChannelFetch result;
    size_t bytes = 0;       // drawn by its downloads and not yet let go
    bool deferred = false;  // stopped for the budget: runs again past it
  };

  void Run();
  bool TakeBytes(size_t k, size_t bytes);
  // Slot k holds nothing more of the budget; the one past it is free again if it was k's.
  // Called with the mutex held.
  void LetGo(size_t k);
  // The next task a pool thread may start, or the number of tasks when none may. Called with
  // the mutex held.
  size_t NextEligible() const;
  // The counts of downloads by host, and of waiting tasks whose host has all it may have (so
  // that a long list of one server's feeds is not looked through for each start). Called with
  // the mutex held.
  bool Saturated(const std::string& host) const;
  void StartDownloads(const std::string& host);  // a waiting task of `host` starts
  void EndDownloads(const std::string& host);    // its requests are over
  void WaitAgain(const std::string& host);       // it waits again (stopped for the budget)
  bool StopRequested() const { return stop_ && stop_->load(); }
  // Downloading, parsing or parsed and not yet taken: room for two parses beside the downloads
  // at once (one of them may be a long one), so that the connections never wait for a parse.
  size_t HeldAtMost() const { return ahead_ > 1 ? ahead_ + kParsesBeside : 1; }

  std::vector<Slot> slots_;
  FetchBackoff& backoff_;
  std::shared_ptr<const std::atomic<bool>> stop_;
  std::atomic<bool> cancel_{false};
  mutable std::mutex mutex_;
  std::condition_variable startable_;  // the pool threads wait for a task they may start
  std::condition_variable ready_;      // the takers wait for a fetch that has ended
  bool stopping_ = false;
  size_t taken_ = 0;
  size_t held_ = 0;                   // running or done, not yet taken
  size_t downloading_ = 0;            // of the running, those whose requests are not over
  std::vector<size_t> startOrder_;    // the tasks in the order they start
  std::vector<size_t> placeInStart_;  // task -> its place in startOrder_
  size_t firstWaiting_ = 0;           // in startOrder_
  std::set<size_t> done_;             // fetched and not yet taken
  std::map<std::string, size_t> runningByHost_;
  std::map<std::string, size_t> waitingByHost_;
  size_t waiting_ = 0;
  size_t waitingSaturated_ = 0;
  size_t ahead_ = kAhead;
  size_t perHost_ = kPerHost;
  size_t aheadBytes_ = kAheadBytes;
  size_t heldBytes_ = 0;       // of the budget, over all slots
  size_t highWater_ = 0;       // the most heldBytes_ was
  size_t pastBudget_ = kNone;  // the slot whose downloads may go past the budget
  size_t stoppedForBudget_ = 0;

  std::vector<std::thread> pool_;
};
