/*
 * Makes two blocking HTTP requests through one shared libcurl routine, Get, which collects the
 * answer in a Body with a byte limit. The client identifier is kept in memory, while the menu goes
 * through a temporary file that is read back and parsed before the real one is replaced. Get
 * reports the transfer result and the HTTP status separately, and the callers weigh them
 * differently: the identifier needs both, the menu just the transfer result.
 */
#include "menu_download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <curl/curl.h>

#include "fetch/download.h"
#include "fetch/menu_file.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace {

constexpr size_t kClientIdRead = 15;  // one read of this many bytes; a full read is refused
constexpr size_t kAgentCapacity = 63;

struct Body {
  std::string bytes;
  size_t limit = 0;
  bool overflow = false;     // more than `limit` bytes were offered
  bool stopAtLimit = false;  // the read is done once `limit` bytes are in (not a failure)
};

// Returning fewer bytes than offered makes libcurl end the transfer with a write error. `bytes`
// never grows past `limit`, so `room` cannot wrap around. With a limit of 15, pieces of 10 and 8
// bytes leave room for 5 of the second, and `overflow` is set.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  const size_t total = size * count;
  const size_t room = body->limit - body->bytes.size();
  if (total > room) {
    body->bytes.append(data, room);
    body->overflow = true;
    return 0;  // stops the transfer
  }
  body->bytes.append(data, total);
  // An answer of exactly 15 bytes offers no excess to trip the test above, so it is refused here.
  // The menu leaves `stopAtLimit` off and may fill its limit exactly.
  if (body->stopAtLimit && body->bytes.size() == body->limit) {
    body->overflow = true;
    return 0;
  }
  return total;
}

// A nonzero result aborts the transfer. libcurl calls this even while no data flows, so a cancel
// is noticed during a stall too.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* cancel = static_cast<const std::atomic<bool>*>(user);
  return cancel && cancel->load() ? 1 : 0;
}

// The two can disagree: a transfer that breaks off after the headers has a status and a failing
// `rc`.
struct Answer {
  CURLcode rc = CURLE_FAILED_INIT;
  long status = 0;  // 0: no answer arrived
};

Answer Get(const std::string& url, const std::string& agent, Body& body,
           const std::atomic<bool>* cancel) {
  static std::once_flag once;
  // Global initialisation must not run twice at once, and Get may be called from several threads.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  Answer answer;
  CURL* curl = curl_easy_init();
  if (!curl) return answer;
  const DownloadLimits limits = GetDownloadLimits();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are followed, so the schemes they may lead to are limited as well.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  if (!agent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connectTimeoutSeconds);
  // Together with the next option: less than one byte a second for that long ends the transfer.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, limits.totalTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  // Progress calls are off by default; without this OnProgress would not run and `cancel` would
  // have no effect.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
  answer.rc = curl_easy_perform(curl);
  // Asked before the cleanup frees the handle, and after a failed transfer too, since a status may
  // have arrived by then.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  curl_easy_cleanup(curl);
  return answer;
}

// A new file of our own (0600) in the private folder, holding `bytes`; empty on failure.
std::string WritePrivateTempFile(const std::string& bytes) {
  const std::string dir = GetPrivateTempDir();
  if (dir.empty()) return std::string();
  std::string path = dir + "MENUXXXXXX";
  // mkstemp writes the name it chose over the X's, so `path` then names the real file.
  const int fd = mkstemp(path.data());  // mode 0600
  if (fd < 0) return std::string();
  size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than it was given, so the rest is offered again from `done`.
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const bool ok = done == bytes.size() && close(fd) == 0;
  if (!ok) {
    unlink(path.c_str());
    return std::string();
  }
  return path;
}

// A file that cannot be opened or read to its end gives fewer bytes; the caller notices by
// comparing them with what it wrote.
std::string ReadFile(const std::string& path) {
  std::string bytes;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char block[10240];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0)
      bytes.append(block, n);
    std::fclose(file);
  }
  return bytes;
}

}  // namespace

std::string BuildAgentText(const std::string& clientId) {
  std::string agent = "QZ_R1000_" + clientId + "__";
  // The prefix takes 9 bytes and the ending 2, so identifiers of up to 52 bytes fit uncut.
  if (agent.size() > kAgentCapacity) agent.resize(kAgentCapacity);
  return agent;
}

ClientIdAnswer FetchClientIdFrom(const std::string& url, std::string& clientId,
                                 const std::atomic<bool>* cancel) {
  clientId.clear();
  Body body;
  body.limit = kClientIdRead;
  body.stopAtLimit = true;
  const Answer answer = Get(url, std::string(), body, cancel);
  // Judged by the status alone: a request cancelled before any answer is unreachable, one broken
  // off after the headers is answered with an empty identifier.
  if (answer.status == 0) return ClientIdAnswer::kUnreachable;
  // A full read of 15 bytes is refused, as is a body that broke off or an error page.
  const bool whole = answer.rc == CURLE_OK && !body.overflow;
  // Get lets error pages through as ordinary bodies, so the status has to be checked here.
  if (whole && answer.status >= 200 && answer.status < 300 && !body.bytes.empty())
    clientId = body.bytes;
  return ClientIdAnswer::kAnswered;
}

bool DownloadMenuFileTo(const std::string& url, const std::string& agent,
                        const std::string& menuPath, const std::atomic<bool>* cancel) {
  Body body;
  body.limit = kMaxMenuFileBytes;
  const Answer answer = Get(url, agent, body, cancel);
  if (answer.rc != CURLE_OK || body.overflow) return false;

  const std::string temp = WritePrivateTempFile(body.bytes);
  if (temp.empty()) return false;
  // What is checked is what is copied: the file as it lies on disk.
  const std::string written = ReadFile(temp);
  std::vector<MenuFileEntry> entries;
  const bool isMenu = written == body.bytes && ParseMenuFile(written, entries);
  // `menuPath` is first touched here, once the bytes have matched and parsed.
  const bool replaced = isMenu && WriteFileAtomically(menuPath, written, /*makeWritable=*/true);
  // The temporary file goes whether or not the menu was replaced.
  unlink(temp.c_str());
  return replaced;
}
