#include "channel_sweep.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "search/channel_search.h"
#include "search/inserted_rows.h"

namespace {

class Sweep {
 public:
  Sweep(const ChannelEntries& entries, const SearchValues& values, const std::vector<int>& channels,
        int limit)
      : entries_(entries),
        values_(values),
        channels_(channels),
        limit_(limit),
        end_(channels.size()),
        waiting_(channels.size()),
        ready_(channels.size(), 0) {}

  // One thread's share: channels taken in turn until none is left or none is needed.
  void Work() {
    try {
      ChannelSearch search(values_);
      std::vector<SearchRow> found;
      for (;;) {
        const size_t slot = next_.fetch_add(1);
        if (slot >= end_.load()) return;
        search.Run(entries_, channels_[slot], found);
        Hand(slot, found);
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
      end_.store(0);  // the others stop after their current channel
    }
  }

  SweepResult Take() {
    if (failure_) std::rethrow_exception(failure_);
    SweepResult result;
    result.rows = rows_.Take();
    result.stopped = stopped_;
    return result;
  }

 private:
  // Keeps the rows of `slot` and places those of every channel whose turn has come.
  void Hand(size_t slot, std::vector<SearchRow>& found) {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_[slot] = std::move(found);
    found.clear();
    ready_[slot] = 1;
    while (placed_ < end_.load() && ready_[placed_]) {
      std::vector<SearchRow> rows = std::move(waiting_[placed_++]);
      total_ += rows.size();
      for (SearchRow& row : rows)
        rows_.Add(std::move(row));
      if (limit_ > 0 && total_ > static_cast<size_t>(limit_)) {
        stopped_ = true;
        end_.store(placed_);
      }
    }
  }

  const ChannelEntries& entries_;
  const SearchValues& values_;
  const std::vector<int>& channels_;
  const int limit_;
  std::atomic<size_t> next_{0};
  std::atomic<size_t> end_;                      // no channel from here on is needed
  std::mutex mutex_;                             // guards what follows
  std::vector<std::vector<SearchRow>> waiting_;  // rows read ahead of their turn
  std::vector<char> ready_;
  size_t placed_ = 0;  // channels placed so far
  size_t total_ = 0;
  bool stopped_ = false;
  InsertedRows rows_;
  std::exception_ptr failure_;
};

}  // namespace

SweepResult SweepChannels(const ChannelEntries& entries, const SearchValues& values,
                          const std::vector<int>& channels, int limit, int threads) {
  Sweep sweep(entries, values, channels, limit);
  const size_t helpers =
      channels.empty() ? 0
                       : std::min(static_cast<size_t>(std::max(threads, 1)), channels.size()) - 1;
  std::vector<std::thread> started;
  started.reserve(helpers);
  for (size_t i = 0; i < helpers; ++i) {
    try {
      started.emplace_back([&sweep] { sweep.Work(); });
    } catch (const std::system_error&) {
      break;  // no more threads to be had: fewer share the work
    }
  }
  sweep.Work();
  for (std::thread& thread : started)
    thread.join();
  return sweep.Take();
}
