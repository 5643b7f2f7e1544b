#include "channel_prefetcher.h"

#include <algorithm>
#include <map>

#include "platform/paths.h"
#include "platform/text.h"
#include "store/data_file_lock.h"
#include "store/data_file_name.h"
#include "store/http_validators.h"

namespace {

// The host of an address, in lower case, with its port; the whole text up to its path when it
// names no scheme.
std::string HostOf(const std::string& url) {
  const size_t scheme = url.find("://");
  const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  const size_t end = url.find_first_of("/?#", start);
  std::string host = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  const size_t at = host.rfind('@');
  if (at != std::string::npos) host.erase(0, at + 1);
  return AsciiToLower(host);
}

}  // namespace

ChannelFetch FetchChannel(const FetchTask& task, FetchBackoff& backoff, bool conditional,
                          const std::atomic<bool>* cancel) {
  ChannelFetch fetch;
  if (const std::time_t until = backoff.SkippedUntil(task.url)) {
    fetch.outcome = ChannelFetch::kSkipped;
    fetch.skippedUntil = until;
    return fetch;
  }
  HttpValidators validators;
  if (conditional) {
    const std::string path = DataFilePath(task.url);
    if (FileExists(path)) {
      ReadHttpValidators(task.url, task.encoding, validators);
    } else if (FileExists(HttpValidatorsPath(task.url))) {
      // Validators without their data file describe nothing stored.
      DataFileLock lock(path);
      RemoveHttpValidators(task.url);
    }
  }
  DownloadRequest request;
  request.validators = validators.empty() ? nullptr : &validators;
  request.cancel = cancel;
  std::string text;
  if (!DownloadUrl(task.url, text, nullptr, request, fetch.answer)) return fetch;

  const long status = fetch.answer.status;
  if (status == 304 && request.validators) {
    fetch.outcome = ChannelFetch::kNotModified;
    return fetch;
  }
  std::time_t until = 0;
  if ((status == 429 || status == 503) &&
      FetchBackoff::ReadRetryAfter(fetch.answer.retryAfter, backoff.Now(), until)) {
    backoff.SkipUntil(task.url, until);
    fetch.outcome = ChannelFetch::kSkipped;
    fetch.skippedUntil = until;
    return fetch;
  }
  // An empty answer is no feed. Handed on, Load would take the empty text for "read the data
  // file", and a dead feed (an empty 404, say) would look updated.
  if (text.empty()) {
    fetch.outcome = ChannelFetch::kEmpty;
    return fetch;
  }
  fetch.outcome = ChannelFetch::kParsed;
  fetch.fresh.m_strEncoding = task.encoding;
  fetch.parseError =
      fetch.fresh.Load(task.url, std::move(text), task.maxItems, fetch.answer.contentType);
  return fetch;
}

ChannelPrefetcher::ChannelPrefetcher(std::vector<FetchTask> tasks, FetchBackoff& backoff,
                                     size_t ahead)
    : backoff_(backoff),
      ahead_(std::clamp<size_t>(ahead, 1, kAhead)),
      perHost_(std::min(ahead_, kPerHost)) {
  slots_.resize(tasks.size());
  for (size_t k = 0; k < tasks.size(); ++k) {
    slots_[k].host = HostOf(tasks[k].url);
    slots_[k].dataFile = DataFilePath(tasks[k].url);
    slots_[k].task = std::move(tasks[k]);
  }
  const size_t threads = std::min(ahead_, slots_.size());
  for (size_t i = 0; i < threads; ++i)
    pool_.emplace_back([this] { Run(); });
}

ChannelPrefetcher::~ChannelPrefetcher() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  cancel_ = true;
  changed_.notify_all();
  for (std::thread& t : pool_)
    t.join();
}

size_t ChannelPrefetcher::NextEligible() const {
  const size_t end = std::min(slots_.size(), firstUnreleased_ + ahead_);
  std::map<std::string, size_t> running;
  for (size_t k = firstUnreleased_; k < end; ++k) {
    if (slots_[k].state == kRunning) ++running[slots_[k].host];
  }
  for (size_t k = firstUnreleased_; k < end; ++k) {
    const Slot& slot = slots_[k];
    if (slot.state != kWaiting) continue;
    if (running[slot.host] >= perHost_) continue;
    bool fileBusy = false;
    for (size_t earlier = firstUnreleased_; earlier < k && !fileBusy; ++earlier) {
      fileBusy = slots_[earlier].state != kReleased && slots_[earlier].dataFile == slot.dataFile;
    }
    if (!fileBusy) return k;
  }
  return slots_.size();
}

void ChannelPrefetcher::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    size_t k = slots_.size();
    changed_.wait(lock, [&] { return stopping_ || (k = NextEligible()) < slots_.size(); });
    if (stopping_) return;
    Slot& slot = slots_[k];
    slot.state = kRunning;
    lock.unlock();
    ChannelFetch result = FetchChannel(slot.task, backoff_, /*conditional=*/true, &cancel_);
    lock.lock();
    slot.result = std::move(result);
    slot.state = kDone;
    changed_.notify_all();
  }
}

ChannelFetch ChannelPrefetcher::Take(size_t k) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return slots_[k].state == kDone; });
  slots_[k].state = kTaken;
  return std::move(slots_[k].result);
}

void ChannelPrefetcher::Release(size_t k) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    slots_[k].state = kReleased;
    while (firstUnreleased_ < slots_.size() && slots_[firstUnreleased_].state == kReleased)
      ++firstUnreleased_;
  }
  changed_.notify_all();
}
