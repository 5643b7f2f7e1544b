#include "channel_prefetcher.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "fetch/feed_passwords.h"
#include "fetch/http_status.h"
#include "platform/code_page.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "store/data_file_lock.h"
#include "store/data_file_name.h"
#include "store/feed_address.h"
#include "store/fetch_state.h"
#include "store/http_validators.h"
#include "store/store_texts.h"

namespace {

// How often a worker waiting for a fetch looks whether it was asked to stop.
constexpr auto kStopCheck = std::chrono::milliseconds(50);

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

// The channel's data file, read under the data-file lock; false when it does not read whole.
bool ReadStored(const FetchTask& task, CRssDoc& stored) {
  const std::string path = DataFilePath(task.url);
  DataFileLock lock(path, DataFileLock::kRead);
  stored.m_strUrl = task.url;
  stored.m_nMaxItems = task.maxItems;
  return FileExists(path) && stored.ReadDataFile(path).empty();
}

// The password of the task's user into `request`; false (with the reason in `fetch`) when it
// cannot be had.
bool TakePassword(const FetchTask& task, DownloadRequest& request, ChannelFetch& fetch) {
  if (task.user.empty() || !task.passwords) return true;
  bool found = false;
  std::string password;
  fetch.passwordError = task.passwords->Password(task.url, task.user, password, found);
  if (fetch.passwordError.empty() && !found) {
    fetch.passwordError = Utf8ToAnsi(
        "没有保存用户\"" + AnsiToUtf8(task.user) + "\"的密码，请在频道属性中填写。", true);
  }
  if (!fetch.passwordError.empty()) {
    fetch.outcome = ChannelFetch::kNoPassword;
    return false;
  }
  request.user = AnsiToUtf8(task.user);
  request.password = std::move(password);
  return true;
}

// A failure of the server or the network, counted in the channel's fetch state; one that was
// only cancelled is none.
void CountFailure(const FetchTask& task, FetchBackoff& backoff, const std::atomic<bool>* cancel,
                  ChannelFetch& fetch) {
  if (cancel && cancel->load()) return;
  const std::time_t now = backoff.Now();
  fetch.failingForGood = FailingForGood(RecordFetchFailure(task.url, now), now);
}

// Where a permanent redirect took the feed, without credentials a Location may have named.
std::string MovedAddress(const DownloadAnswer& answer) {
  if (!answer.permanentlyMoved || answer.finalUrl.empty()) return std::string();
  AddressCredentials credentials;
  SplitAddressCredentials(answer.finalUrl, credentials);
  return credentials.bare;
}

}  // namespace

ChannelFetch FetchChannel(const FetchTask& task, FetchBackoff& backoff, bool conditional,
                          const std::atomic<bool>* cancel, DownloadBudget* budget,
                          const std::function<void()>& downloaded) {
  ChannelFetch fetch;
  std::time_t until = backoff.SkippedUntil(task.url);
  // A pause a server asked an earlier process for still holds.
  const FetchState kept = ReadFetchState(task.url);
  if (until == 0 && kept.retryUntil > backoff.Now()) {
    until = kept.retryUntil;
    backoff.SkipUntil(task.url, until);
  }
  if (until != 0) {
    fetch.outcome = ChannelFetch::kSkipped;
    fetch.skippedUntil = until;
    return fetch;
  }
  DownloadRequest request;
  request.cancel = cancel;
  request.budget = budget;
  if (!TakePassword(task, request, fetch)) return fetch;
  const std::string path = DataFilePath(task.url);
  HttpValidators validators;
  if (conditional) {
    if (FileExists(path)) {
      ReadHttpValidators(task.url, task.encoding, validators);
    } else if (FileExists(HttpValidatorsPath(task.url))) {
      // Validators without their data file describe nothing stored.
      DataFileLock lock(path);
      RemoveHttpValidators(task.url);
    }
  }
  const bool hadFile = FileExists(path);
  request.validators = validators.empty() ? nullptr : &validators;
  std::string text;
  if (!DownloadUrl(task.url, text, nullptr, request, fetch.answer)) {
    if (!fetch.answer.overBudget) CountFailure(task, backoff, cancel, fetch);
    return fetch;
  }

  const long status = fetch.answer.status;
  if (status == 304 && request.validators) {
    if (ReadStored(task, fetch.stored)) {
      fetch.outcome = ChannelFetch::kNotModified;
      fetch.movedTo = MovedAddress(fetch.answer);
      RecordFetchSuccess(task.url);
      return fetch;
    }
    // Nothing readable to keep: the validators go, and the feed is fetched whole.
    {
      DataFileLock lock(path);
      RemoveHttpValidators(task.url);
    }
    return FetchChannel(task, backoff, /*conditional=*/false, cancel, budget, downloaded);
  }
  if ((status == 429 || status == 503) &&
      FetchBackoff::ReadRetryAfter(fetch.answer.retryAfter, backoff.Now(), until)) {
    backoff.SkipUntil(task.url, until);
    // Kept for the next process too, under the lock that orders the state's writers.
    {
      DataFileLock lock(path);
      FetchState state = ReadFetchState(task.url);
      state.retryUntil = until;
      WriteFetchState(task.url, state);
    }
    fetch.outcome = ChannelFetch::kSkipped;
    fetch.skippedUntil = until;
    return fetch;
  }
  // An error page is never the feed, nor is a feed a server sends with a failing status.
  if (IsFailingStatus(status)) {
    fetch.outcome = ChannelFetch::kHttpFailure;
    CountFailure(task, backoff, cancel, fetch);
    return fetch;
  }
  // An empty answer is no feed. Handed on, Load would take the empty text for "read the data
  // file", and a dead feed would look updated.
  if (text.empty()) {
    fetch.outcome = ChannelFetch::kEmpty;
    CountFailure(task, backoff, cancel, fetch);
    return fetch;
  }
  fetch.outcome = ChannelFetch::kParsed;
  if (downloaded) downloaded();  // no more requests for this channel
  fetch.fresh.m_strEncoding = task.encoding;
  fetch.parseError =
      fetch.fresh.Load(task.url, std::move(text), task.maxItems, fetch.answer.contentType);
  if (!fetch.parseError.empty()) {
    CountFailure(task, backoff, cancel, fetch);
    return fetch;
  }
  RecordFetchSuccess(task.url);
  fetch.movedTo = MovedAddress(fetch.answer);
  fetch.startsFromFresh = !hadFile;
  return fetch;
}

ChannelPrefetcher::ChannelPrefetcher(std::vector<FetchTask> tasks, FetchBackoff& backoff,
                                     size_t ahead, std::shared_ptr<const std::atomic<bool>> stop,
                                     size_t aheadBytes)
    : backoff_(backoff),
      stop_(std::move(stop)),
      ahead_(std::clamp<size_t>(ahead, 1, kAhead)),
      perHost_(std::min(ahead_, kPerHost)),
      aheadBytes_(aheadBytes) {
  slots_.resize(tasks.size());
  std::map<std::string, size_t> lastOfFile;
  for (size_t k = 0; k < tasks.size(); ++k) {
    slots_[k].host = HostOf(tasks[k].url);
    auto [last, first] = lastOfFile.emplace(DataFilePath(tasks[k].url), k);
    if (!first) {
      slots_[k].sameFileBefore = last->second;
      last->second = k;
    }
    slots_[k].task = std::move(tasks[k]);
    ++waitingByHost_[slots_[k].host];
  }
  waiting_ = slots_.size();
  // Fetched at once, the channel with the largest stored file starts first: its feed takes
  // longest to download and parse, and started late it would be all an update waits for at its
  // end. Only the one: large feeds started together would not fit the budget side by side, and
  // one stopped for it is asked again. One at a time, the list's order stands.
  startOrder_.resize(slots_.size());
  for (size_t k = 0; k < slots_.size(); ++k)
    startOrder_[k] = k;
  if (ahead_ > 1) {
    size_t largest = slots_.size();
    off_t largestSize = 0;
    for (size_t k = 0; k < slots_.size(); ++k) {
      struct stat st;
      if (stat(DataFilePath(slots_[k].task.url).c_str(), &st) == 0 && st.st_size > largestSize) {
        largest = k;
        largestSize = st.st_size;
      }
    }
    if (largest < slots_.size()) {
      std::rotate(startOrder_.begin(), startOrder_.begin() + static_cast<std::ptrdiff_t>(largest),
                  startOrder_.begin() + static_cast<std::ptrdiff_t>(largest) + 1);
    }
  }
  placeInStart_.resize(slots_.size());
  for (size_t i = 0; i < startOrder_.size(); ++i)
    placeInStart_[startOrder_[i]] = i;
  const size_t threads = std::min(HeldAtMost(), slots_.size());
  for (size_t i = 0; i < threads; ++i)
    pool_.emplace_back([this] { Run(); });
}

ChannelPrefetcher::~ChannelPrefetcher() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  cancel_ = true;
  startable_.notify_all();
  ready_.notify_all();
  for (std::thread& t : pool_)
    t.join();
}

bool ChannelPrefetcher::Saturated(const std::string& host) const {
  const auto running = runningByHost_.find(host);
  return running != runningByHost_.end() && running->second >= perHost_;
}

void ChannelPrefetcher::StartDownloads(const std::string& host) {
  --waitingByHost_[host];
  --waiting_;
  if (Saturated(host)) --waitingSaturated_;
  if (++runningByHost_[host] == perHost_) waitingSaturated_ += waitingByHost_[host];
  ++downloading_;
}

void ChannelPrefetcher::EndDownloads(const std::string& host) {
  const bool was = Saturated(host);
  --runningByHost_[host];
  --downloading_;
  if (was && !Saturated(host)) waitingSaturated_ -= waitingByHost_[host];
}

void ChannelPrefetcher::WaitAgain(const std::string& host) {
  ++waitingByHost_[host];
  ++waiting_;
  if (Saturated(host)) ++waitingSaturated_;
}

size_t ChannelPrefetcher::NextEligible() const {
  // Fetches under way and results not yet taken count: a slow channel does not let more than
  // HeldAtMost() channels be held ahead, nor more than `ahead_` be downloaded at once. What the
  // takers hold is theirs to bound, so a step that waits (for its turn, or for the disk) never
  // keeps the connections idle.
  if (held_ >= HeldAtMost() || downloading_ >= ahead_) return slots_.size();
  // Every waiting task's host has as many downloads as it may (all feeds of one server).
  if (waitingSaturated_ == waiting_) return slots_.size();
  for (size_t i = firstWaiting_; i < startOrder_.size(); ++i) {
    const size_t k = startOrder_[i];
    const Slot& slot = slots_[k];
    if (slot.state != kWaiting) continue;
    if (Saturated(slot.host)) continue;
    // Its predecessor of the same file started only once the one before was released, so
    // that one released means every earlier one is.
    if (slot.sameFileBefore != kNone && slots_[slot.sameFileBefore].state != kReleased) continue;
    // Stopped for the budget once: it runs again only as the one download past it.
    if (slot.deferred && pastBudget_ != kNone) continue;
    return k;
  }
  return slots_.size();
}

void ChannelPrefetcher::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    size_t k = slots_.size();
    startable_.wait(lock, [&] { return stopping_ || (k = NextEligible()) < slots_.size(); });
    if (stopping_) return;
    Slot& slot = slots_[k];
    slot.state = kRunning;
    if (slot.deferred) pastBudget_ = k;
    ++held_;
    StartDownloads(slot.host);
    while (firstWaiting_ < startOrder_.size() &&
           slots_[startOrder_[firstWaiting_]].state != kWaiting)
      ++firstWaiting_;
    lock.unlock();
    SlotBudget budget(*this, k);
    // Its host is free for another download while the feed is parsed.
    bool downloading = true;
    auto downloaded = [&] {
      {
        std::lock_guard<std::mutex> guard(mutex_);
        EndDownloads(slot.host);
        downloading = false;
      }
      startable_.notify_all();
    };
    ChannelFetch result =
        FetchChannel(slot.task, backoff_, /*conditional=*/true, &cancel_, &budget, downloaded);
    lock.lock();
    if (downloading) EndDownloads(slot.host);
    if (result.answer.overBudget) {
      // Nothing of it is kept: it waits for its turn past the budget.
      LetGo(k);
      ++stoppedForBudget_;
      slot.deferred = true;
      slot.state = kWaiting;
      WaitAgain(slot.host);
      --held_;
      firstWaiting_ = std::min(firstWaiting_, placeInStart_[k]);
      startable_.notify_all();
    } else {
      // Only a parsed feed holds its bytes until it is taken.
      if (result.outcome != ChannelFetch::kParsed || !result.parseError.empty()) {
        LetGo(k);
        startable_.notify_all();  // the budget, or the one past it, may be free
      }
      slot.result = std::move(result);
      slot.state = kDone;
      done_.insert(k);
      ready_.notify_one();
    }
  }
}

size_t ChannelPrefetcher::TakeNext(ChannelFetch& fetch, size_t* order) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (StopRequested()) {
      // What is running now would only be thrown away: it ends at once.
      stopping_ = true;
      cancel_ = true;
      startable_.notify_all();
      ready_.notify_all();
      return kNone;
    }
    if (taken_ == slots_.size()) return kNone;
    if (!done_.empty()) {
      const size_t k = *done_.begin();
      done_.erase(done_.begin());
      slots_[k].state = kTaken;
      if (order) *order = taken_;
      ++taken_;
      --held_;
      LetGo(k);
      fetch = std::move(slots_[k].result);
      startable_.notify_all();  // its bytes are free for another fetch
      if (taken_ == slots_.size()) {
        ready_.notify_all();  // the other takers have nothing left to wait for
      } else if (!done_.empty()) {
        ready_.notify_one();
      }
      return k;
    }
    ready_.wait_for(lock, kStopCheck);
  }
}

void ChannelPrefetcher::Release(size_t k) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    slots_[k].state = kReleased;
  }
  startable_.notify_all();
}

size_t ChannelPrefetcher::HeldBytesHighWater() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return highWater_;
}

size_t ChannelPrefetcher::StoppedForBudget() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stoppedForBudget_;
}

bool ChannelPrefetcher::TakeBytes(size_t k, size_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  Slot& slot = slots_[k];
  if (pastBudget_ != k) {
    if (heldBytes_ + bytes <= aheadBytes_) {
      heldBytes_ += bytes;
      highWater_ = std::max(highWater_, heldBytes_);
    } else if (pastBudget_ == kNone) {
      // The first to need more than is left goes past the budget, with what it holds already.
      pastBudget_ = k;
      heldBytes_ -= slot.bytes;
    } else {
      return false;
    }
  }
  slot.bytes += bytes;
  return true;
}

void ChannelPrefetcher::LetGo(size_t k) {
  Slot& slot = slots_[k];
  if (pastBudget_ == k) {
    pastBudget_ = kNone;
  } else {
    heldBytes_ -= slot.bytes;
  }
  slot.bytes = 0;
}
