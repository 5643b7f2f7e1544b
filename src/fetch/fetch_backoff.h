#pragma once

// The channels whose servers asked to be left alone for a while (a 429 or 503 answer with
// Retry-After), by exact address, with the time until which they are skipped. One book is
// shared by both worker slots of the frame; any thread may use it.

#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <string>

class FetchBackoff {
 public:
  using Clock = std::function<std::time_t()>;
  // `now` gives the current time; null: the system clock. Tests pass their own.
  explicit FetchBackoff(Clock now = nullptr);

  std::time_t Now() const;
  // The time until which `url` is skipped, or 0 when it may be fetched now.
  std::time_t SkippedUntil(const std::string& url);
  void SkipUntil(const std::string& url, std::time_t until);

  // The time a Retry-After value names, seen at `now`: delay seconds or an HTTP date, at most a
  // day ahead. False when it is neither or names no time after `now`.
  static bool ReadRetryAfter(const std::string& value, std::time_t now, std::time_t& until);

 private:
  Clock now_;
  std::mutex mutex_;
  std::map<std::string, std::time_t> until_;
};
