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
      until = now + std::min<std::time_t>(std::atol(text.c_str()), kLongestSkipSeconds);
    }
    return until > now;
  }
  DateTimeValue date;
  if (!ParseDateTime(text, date, /*utcWithoutZone=*/true)) return false;
  std::tm tm{};
  tm.tm_year = date.year - 1900;
  tm.tm_mon = date.month - 1;
  tm.tm_mday = date.day;
  tm.tm_hour = date.hour;
  tm.tm_min = date.minute;
  tm.tm_sec = date.second;
  tm.tm_isdst = -1;
  const std::time_t when = std::mktime(&tm);
  if (when == static_cast<std::time_t>(-1) || when <= now) return false;
  until = std::min(when, now + kLongestSkipSeconds);
  return true;
}
