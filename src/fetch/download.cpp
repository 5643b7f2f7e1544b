#include "download.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <vector>

#include <curl/curl.h>

#include "fetch/url_resolve.h"
#include "platform/code_page.h"
#include "platform/text.h"
#include "version.h"

namespace {

constexpr size_t kBlockSize = 1024;
// Without a progress receiver: fewer, larger reads (a tenth of the calls for a typical feed).
constexpr long kLargeBlockSize = 128 * 1024;
// Room left after a body for the zeros a parser appends to its text.
constexpr size_t kParserSlack = 64;

std::mutex& LimitsMutex() {
  static std::mutex mutex;
  return mutex;
}

DownloadLimits& Limits() {
  static DownloadLimits limits;
  return limits;
}

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A handle that stays with its thread between downloads, so that the thread's next request to
// a server goes over the connection the last one left open (and the name is not looked up
// again); a download made while another runs on the thread (none does today) gets its own.
class ThreadHandle {
 public:
  ThreadHandle() {
    if (Kept().busy || !Kept().curl) {
      curl_ = curl_easy_init();
      if (!Kept().busy && !Kept().curl) Kept().curl = curl_;
    } else {
      curl_ = Kept().curl;  // reset by the download that used it last
    }
    kept_ = curl_ && curl_ == Kept().curl;
    if (kept_) Kept().busy = true;
  }
  ~ThreadHandle() {
    if (kept_) {
      Kept().busy = false;
    } else if (curl_) {
      curl_easy_cleanup(curl_);
    }
  }
  ThreadHandle(const ThreadHandle&) = delete;
  ThreadHandle& operator=(const ThreadHandle&) = delete;
  CURL* get() const { return curl_; }

 private:
  struct Slot {
    CURL* curl = nullptr;
    bool busy = false;
    ~Slot() {
      if (curl) curl_easy_cleanup(curl);
    }
  };
  static Slot& Kept() {
    thread_local Slot slot;
    return slot;
  }
  CURL* curl_ = nullptr;
  bool kept_ = false;
};

// The address as libcurl wants it: UTF-8, with blanks, control bytes and non-ASCII bytes
// percent-encoded the way a browser sends them.
std::string RequestAddress(const std::string& url) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : AnsiToUtf8(url)) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F) {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

struct Transfer {
  CURL* curl = nullptr;
  DownloadProgress* progress = nullptr;
  DownloadAnswer* answer = nullptr;
  const std::atomic<bool>* cancel = nullptr;
  DownloadBudget* budget = nullptr;
  std::chrono::steady_clock::time_point deadline;
  bool pastDeadline = false;
  size_t maxBytes = 0;
  std::string* out = nullptr;
  size_t outStart = 0;

  bool started = false;
  bool encoded = false;  // the body arrives compressed: its announced length is not its size
  bool announced = false;
  curl_off_t length = 0;
  std::string body;  // the body of an announced length, until it has arrived whole
  int percent = 0;
  bool refused = false;

  // The answers of a redirect chain, each with its status and Location (empty: none).
  struct Hop {
    long status = 0;
    std::string location;
  };
  std::vector<Hop> hops;

  void Start() {
    started = true;
    curl_off_t value = -1;
    if (!encoded &&
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &value) == CURLE_OK &&
        value >= 0) {
      announced = true;
      length = value;
    }
  }

  bool Draw(size_t bytes) {
    if (!budget || budget->Take(bytes)) return true;
    answer->overBudget = true;
    refused = true;
    return false;
  }

  // One block of at most kBlockSize bytes; false stops the transfer.
  bool TakeBlock(const char* data, size_t size) {
    if (announced) {
      const size_t received = body.size() + size;
      if (received > static_cast<size_t>(length)) return false;
      // Room for the whole announced length and a parser's padding at the first block: the
      // system gives its pages only as the bytes arrive, where growing by doubling copied a large
      // body whole and held both copies at once. (The length is within the limit and drawn from
      // the budget already.)
      if (body.capacity() < received) body.reserve(static_cast<size_t>(length) + kParserSlack);
      body.append(data, size);
      percent =
          static_cast<int>(static_cast<double>(received) / static_cast<double>(length) * 100.0);
    } else {
      if (out->size() - outStart + size > maxBytes) {
        refused = true;
        return false;
      }
      if (!Draw(size)) return false;
      out->append(data, size);
      percent = std::min(percent + 5, 100);
    }
    if (progress) progress->OnDownloadProgress(percent);
    return true;
  }
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  // Each response of a redirect chain starts with its status line.
  if (StartsWithNoCase(line, "HTTP/")) {
    transfer->encoded = false;
    transfer->answer->validators = HttpValidators();
    transfer->answer->retryAfter.clear();
    const size_t space = line.find(' ');
    Transfer::Hop hop;
    if (space != std::string_view::npos)
      hop.status = std::atol(std::string(line.substr(space + 1, 3)).c_str());
    transfer->hops.push_back(hop);
  }
  const auto value = [&line](size_t nameLength) { return Trim(line.substr(nameLength)); };
  if (StartsWithNoCase(line, "location:")) {
    if (!transfer->hops.empty()) transfer->hops.back().location = value(9);
  } else if (StartsWithNoCase(line, "content-encoding:")) {
    const std::string coding = value(17);
    transfer->encoded = !coding.empty() && !EqualsNoCase(coding, "identity");
  } else if (StartsWithNoCase(line, "etag:")) {
    transfer->answer->validators.etag = value(5);
  } else if (StartsWithNoCase(line, "last-modified:")) {
    transfer->answer->validators.lastModified = value(14);
  } else if (StartsWithNoCase(line, "retry-after:")) {
    transfer->answer->retryAfter = value(12);
  }
  return size * count;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t total = size * count;
  if (!transfer->started) {
    transfer->Start();
    if (transfer->announced && static_cast<uint64_t>(transfer->length) > transfer->maxBytes) {
      transfer->refused = true;
      return 0;
    }
    if (transfer->announced && !transfer->Draw(static_cast<size_t>(transfer->length))) return 0;
  }
  const size_t block = transfer->progress ? kBlockSize : total;
  for (size_t done = 0; done < total; done += block) {
    if (!transfer->TakeBlock(data + done, std::min(block, total - done))) return 0;
  }
  return total;
}

// Called about once a second even while nothing arrives.
int OnTransferInfo(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->cancel && transfer->cancel->load()) return 1;
  if (std::chrono::steady_clock::now() >= transfer->deadline) {
    transfer->pastDeadline = true;
    return 1;
  }
  return 0;
}

// What the chain of answers says: whether its last redirect was a permanent one, and a
// redirect to another scheme that was not followed.
void ReadRedirectChain(const std::string& requested, const std::vector<Transfer::Hop>& hops,
                       bool completed, DownloadAnswer& answer) {
  std::string url = requested;
  long lastRedirect = 0;
  for (size_t i = 0; i < hops.size(); ++i) {
    const Transfer::Hop& hop = hops[i];
    const bool redirect = hop.status >= 300 && hop.status < 400 && !hop.location.empty();
    if (!redirect || hop.status == 304) continue;
    const std::string target = ResolveUrl(url, hop.location);
    const bool followed = i + 1 < hops.size();
    if (!followed) {
      if (!completed && !StartsWithNoCase(target, "http://") &&
          !StartsWithNoCase(target, "https://"))
        answer.refusedRedirect = target;
      break;
    }
    lastRedirect = hop.status;
    url = target;
  }
  answer.permanentlyMoved = completed && (lastRedirect == 301 || lastRedirect == 308);
}

}  // namespace

void SetDownloadLimits(const DownloadLimits& limits) {
  std::lock_guard<std::mutex> lock(LimitsMutex());
  Limits() = limits;
}

DownloadLimits GetDownloadLimits() {
  std::lock_guard<std::mutex> lock(LimitsMutex());
  return Limits();
}

const std::string& DownloadUserAgent() {
  static const std::string agent = std::string("Gleanpost/") + GLEANPOST_VERSION;
  return agent;
}

int DownloadUrl(const std::string& url, std::string& out, DownloadProgress* progress) {
  std::string contentType;
  return DownloadUrl(url, out, progress, contentType);
}

int DownloadUrl(const std::string& url, std::string& out, DownloadProgress* progress,
                std::string& contentType) {
  DownloadAnswer answer;
  const int ok = DownloadUrl(url, out, progress, DownloadRequest(), answer);
  contentType = std::move(answer.contentType);
  return ok;
}

int DownloadUrl(const std::string& url, std::string& out, DownloadProgress* progress,
                const DownloadRequest& request, DownloadAnswer& answer) {
  answer = DownloadAnswer();
  InitCurlOnce();
  const DownloadLimits limits = GetDownloadLimits();
  const ThreadHandle handle;
  CURL* curl = handle.get();
  if (!curl) return 0;

  Transfer transfer;
  transfer.curl = curl;
  transfer.progress = progress;
  transfer.answer = &answer;
  transfer.cancel = request.cancel;
  transfer.budget = request.budget;
  transfer.deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(limits.totalTimeoutSeconds);
  transfer.maxBytes = limits.maxBodyBytes;
  transfer.out = &out;
  transfer.outStart = out.size();

  const std::string address = RequestAddress(url);
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, DownloadUserAgent().c_str());
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE,
                   progress ? static_cast<long>(kBlockSize) : kLargeBlockSize);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
  // The whole-transfer limit is ours (OnTransferInfo), so its failure can say so; libcurl's
  // own stands behind it.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, limits.totalTimeoutSeconds + 5);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnTransferInfo);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_slist* headers = nullptr;
  if (const HttpValidators* v = request.validators) {
    if (!v->etag.empty())
      headers = curl_slist_append(headers, ("If-None-Match: " + v->etag).c_str());
    if (!v->lastModified.empty()) {
      headers = curl_slist_append(headers, ("If-Modified-Since: " + v->lastModified).c_str());
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  }
  if (!request.user.empty()) {
    // libcurl keeps them to the first host, port and scheme (CURLOPT_UNRESTRICTED_AUTH off).
    curl_easy_setopt(curl, CURLOPT_USERNAME, request.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, request.password.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
  }

  const CURLcode rc = curl_easy_perform(curl);
  const char* type = nullptr;  // of the last answer of a redirect chain
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) {
    answer.contentType = type;
  }
  long status = 0;
  if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK) answer.status = status;
  const char* effective = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
    answer.finalUrl = effective;
  ReadRedirectChain(address, transfer.hops, rc == CURLE_OK, answer);
  // The handle keeps its connections, not this download's options (they point here).
  curl_easy_reset(curl);
  curl_slist_free_all(headers);

  if (transfer.refused) out.resize(transfer.outStart);
  if (transfer.pastDeadline || rc == CURLE_OPERATION_TIMEDOUT) {
    if (std::chrono::steady_clock::now() >= transfer.deadline)
      answer.transferLimitSeconds = limits.totalTimeoutSeconds;
  }
  if (rc != CURLE_OK) return 0;
  if (transfer.announced) {
    // A body shorter than announced is a failure, never a success padded with zeros.
    if (transfer.body.size() != static_cast<size_t>(transfer.length)) return 0;
    if (out.empty()) {
      out.swap(transfer.body);
    } else {
      out.append(transfer.body);
    }
  }
  return 1;
}
