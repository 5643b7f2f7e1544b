/*
 * Remembers for each address how long it is to be left alone, in a map guarded by one mutex.
 * ReadRetryAfter stores nothing itself: a time it yields takes effect once handed to SkipUntil,
 * and SkippedUntil then reports it until the clock reaches it and drops the entry.
 */
#include "fetch_backoff.h"

#include <algorithm>
#include <cstdlib>

#include "platform/text.h"
#include "store/date_time.h"

namespace {

// A server cannot silence a channel for longer than this.
constexpr std::time_t kLongestSkipSeconds = 24 * 60 * 60;

}  // namespace

FetchBackoff::FetchBackoff(Clock now) : now_(std::move(now)) {}

std::time_t FetchBackoff::Now() const { return now_ ? now_() : std::time(nullptr); }

std::time_t FetchBackoff::SkippedUntil(const std::string& url) {
  // Read before locking, so a clock passed in never runs under the mutex.
  const std::time_t now = Now();
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = until_.find(url);
  if (it == until_.end()) return 0;
  if (it->second > now) return it->second;
  until_.erase(it);
  return 0;
}

void FetchBackoff::SkipUntil(const std::string& url, std::time_t until) {
  std::lock_guard<std::mutex> lock(mutex_);
  until_[url] = until;
}

bool FetchBackoff::ReadRetryAfter(const std::string& value, std::time_t now, std::time_t& until) {
  const std::string text = Trim(value);
  if (text.empty()) return false;
  if (text.find_first_not_of("0123456789") == std::string::npos) {
    if (text.size() > 9) {
      until = now + kLongestSkipSeconds;
    } else {
      // At most nine digits get here, which fit even a 32-bit long.
      until = now + std::min<std::time_t>(std::atol(text.c_str()), kLongestSkipSeconds);
    }
    // A delay of 0 gives `now` itself, hence false, though `until` is already written.
    return until > now;
  }
  int64_t seconds = 0;
  if (!ParseDateTimeSeconds(text, seconds, /*utcWithoutZone=*/true)) return false;
  const auto when = static_cast<std::time_t>(seconds);
  if (when <= now) return false;
  until = std::min(when, now + kLongestSkipSeconds);
  return true;
}
