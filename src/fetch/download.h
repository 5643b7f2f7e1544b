#pragma once

// HTTP GET of one address into memory, on libcurl. Synchronous; any number of calls may run at
// once on different threads.

#include <atomic>
#include <cstddef>
#include <string>

#include "store/http_validators.h"

// Told after every block of at most 1024 bytes received (the blocks are that small only for
// the progress arithmetic: without a receiver a download reads in large blocks).
class DownloadProgress {
 public:
  virtual ~DownloadProgress() = default;
  // With an announced length: the share received so far, truncated. Without: 5 more per block,
  // at most 100.
  virtual void OnDownloadProgress(int percent) = 0;
};

// A share of memory that downloads running at once draw on: told of the body's bytes before
// they are kept (with an announced length, all of them at once, before the body is read).
class DownloadBudget {
 public:
  virtual ~DownloadBudget() = default;
  // False refuses them: the transfer stops and fails, with DownloadAnswer::overBudget set.
  virtual bool Take(size_t bytes) = 0;
};

// Bounds that keep a hostile or broken server from exhausting memory or hanging the caller.
struct DownloadLimits {
  size_t maxBodyBytes = 64u * 1024 * 1024;  // a larger body is a failed download
  long connectTimeoutSeconds = 30;
  long lowSpeedSeconds = 30;  // fail when less than one byte a second arrives for this long
  // The whole transfer: a feed that needs longer than this is broken for a reader, and a close
  // or a stop never waits for one.
  long totalTimeoutSeconds = 120;
};

// The limits used by every later download of this process.
void SetDownloadLimits(const DownloadLimits& limits);
DownloadLimits GetDownloadLimits();

// The User-Agent of every request: the program's name and version.
const std::string& DownloadUserAgent();

// Fetches `url` (code-page text) and appends the body to `out`. Non-zero on success: the whole
// body arrived, whatever the HTTP status. 0 on failure; with an announced length `out` is then
// untouched, without one it holds the blocks received before the failure (none when the body was
// refused for its size). `progress` may be null.
int DownloadUrl(const std::string& url, std::string& out, DownloadProgress* progress);
// The same, giving also the answer's Content-Type header (empty when it sent none) in
// `contentType`, on success and failure alike.
int DownloadUrl(const std::string& url, std::string& out, DownloadProgress* progress,
                std::string& contentType);

// What a download may send beyond a plain GET.
struct DownloadRequest {
  // Sent as If-None-Match and If-Modified-Since; may be null. A 304 answer is then a success
  // with an empty body.
  const HttpValidators* validators = nullptr;
  // Once set, the transfer stops soon and fails; may be null.
  const std::atomic<bool>* cancel = nullptr;
  // HTTP authentication (Basic or Digest, as the server asks), sent to the address's own host
  // alone: a redirect to another host, port or scheme gets none of it. UTF-8, sent as it is.
  // Empty user: none.
  std::string user;
  std::string password;
  // Where the body's bytes are drawn from; may be null (then only the size bound applies).
  DownloadBudget* budget = nullptr;
};

// What came back beyond the body: of the last answer of a redirect chain.
struct DownloadAnswer {
  long status = 0;  // its HTTP status; 0 when none came
  std::string contentType;
  HttpValidators validators;  // its ETag and Last-Modified
  std::string retryAfter;     // its Retry-After, as sent
  // The whole-transfer limit (DownloadLimits::totalTimeoutSeconds) the download ran into and
  // failed at; 0 when it did not.
  long transferLimitSeconds = 0;
  // The address the answer came from (the request's, or where its redirects led), as sent.
  std::string finalUrl;
  // The last redirect of the chain was a 301 or a 308: the resource has moved to `finalUrl`
  // for good. A 302, 303 or 307 last is no move, whatever came before it.
  bool permanentlyMoved = false;
  // A redirect to an address of another scheme (file:, ftp: …), which is never followed: the
  // address it named; the download then failed.
  std::string refusedRedirect;
  // The request's budget refused the body: the download failed for want of memory to hold it
  // now, not for anything the server did.
  bool overBudget = false;
};

// The same, with the request's extras, giving the answer's status and headers in `answer` on
// success and failure alike.
int DownloadUrl(const std::string& url, std::string& out, DownloadProgress* progress,
                const DownloadRequest& request, DownloadAnswer& answer);
