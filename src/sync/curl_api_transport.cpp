/*
 * Posts one request body to a sync server through libcurl and turns the outcome into an answer
 * body or an error text. Post sets up a handle for the single request; while it runs, the
 * callbacks share a Receiver that collects the body, notes a redirect's target and carries the
 * size limit and the cancel flag. Afterwards the result code, the HTTP status and the Receiver
 * together decide which message is given, with the more specific causes tested first.
 */
#include "curl_api_transport.h"

#include <utility>

#include <curl/curl.h>

#include "fetch/download.h"
#include "platform/text.h"
#include "sync/sync_texts.h"

namespace {

struct Receiver {
  std::string* out = nullptr;
  size_t maxBytes = 0;
  bool tooLarge = false;
  std::string location;
  const std::atomic<bool>* cancel = nullptr;
};

// Returning fewer bytes than were offered makes libcurl end the transfer with a write error;
// tooLarge lets Post tell this case from other failures.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* receiver = static_cast<Receiver*>(user);
  const size_t total = size * count;
  if (receiver->out->size() + total > receiver->maxBytes) {
    receiver->tooLarge = true;
    return 0;
  }
  receiver->out->append(data, total);
  return total;
}

// Called once per header line. The full size must be returned for every line, or libcurl aborts
// the transfer.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* receiver = static_cast<Receiver*>(user);
  const std::string line(data, size * count);
  if (StartsWithNoCase(line, "location:")) receiver->location = Trim(line.substr(9));
  return size * count;
}

// An announced length beyond the limit is refused before any of the body is taken; a
// cancelled request ends at once (libcurl asks about once a second even while nothing comes).
int OnProgress(void* user, curl_off_t total, curl_off_t, curl_off_t, curl_off_t) {
  const auto* receiver = static_cast<Receiver*>(user);
  if (receiver->cancel && receiver->cancel->load()) return 1;
  // libcurl passes a total of 0 while the length is unknown; then only the running count in OnBody
  // enforces the limit.
  return total > 0 && static_cast<uint64_t>(total) > receiver->maxBytes ? 1 : 0;
}

void InitCurlOnce() {
  // A function-local static is initialised once even when several threads arrive together, and the
  // later ones wait for it.
  static const CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)rc;
}

std::string StatusError(long status, const SyncAccount& account, const std::string& answer) {
  using sync_texts::Cp;
  if (status == 401) {
    if (account.httpUser.empty())
      return Cp("服务器要求HTTP认证（请勾选“需要HTTP认证”并填写它的用户名和密码）。");
    return Cp("HTTP认证失败：用户名或密码错误。");
  }
  if (status == 404) return Cp("服务器返回 404：找不到这个地址（请检查服务器地址）。");
  const std::string reason = Format(Cp("服务器返回 %ld。").c_str(), status);
  // A body whose first non-blank character is '<' is markup rather than JSON, so the address
  // probably leads to some web page; the hint is added to the status text.
  const size_t start = answer.find_first_not_of(" \t\r\n");
  if (start != std::string::npos && answer[start] == '<') return reason + sync_texts::NotTtRss();
  return reason;
}

}  // namespace

CurlApiTransport::CurlApiTransport(std::string endpoint, const SyncAccount& account,
                                   const SyncSecrets& secrets,
                                   std::shared_ptr<const std::atomic<bool>> cancel)
    : endpoint_(std::move(endpoint)),
      account_(account),
      secrets_(secrets),
      cancel_(std::move(cancel)) {}

std::string CurlApiTransport::Post(const std::string& body, std::string& answer) {
  using sync_texts::Cp;
  answer.clear();
  // Checked before a handle exists, so a refused address gets neither the body nor the login.
  std::string refused = CheckServerTransport(endpoint_, account_.allowInsecure);
  if (!refused.empty()) return refused;
  if (cancel_ && cancel_->load()) return sync_texts::Cancelled();
  InitCurlOnce();
  const DownloadLimits limits = GetDownloadLimits();
  CURL* curl = curl_easy_init();
  if (!curl) return Cp("无法连接服务器。");

  Receiver receiver;
  receiver.out = &answer;
  receiver.maxBytes = limits.maxBodyBytes;
  receiver.cancel = cancel_.get();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, endpoint_.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // A 3xx answer therefore comes back as the final status and is reported below with its Location.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  // libcurl does not copy these bytes, so `body` must stay unchanged until the transfer ends. The
  // explicit size allows zero bytes in it.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, DownloadUserAgent().c_str());
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connectTimeoutSeconds);
  // Together with the next option: a transfer slower than one byte a second for lowSpeedSeconds
  // ends as timed out.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, limits.totalTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &receiver);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &receiver);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &receiver);
  // Progress calls are off by default; without this line OnProgress would never run and a cancel
  // would go unnoticed.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  // A reverse proxy's own login; never sent again after a redirect (none is followed anyway).
  if (!account_.httpUser.empty()) {
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC | CURLAUTH_DIGEST);
    curl_easy_setopt(curl, CURLOPT_USERNAME, account_.httpUser.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, secrets_.httpPassword.c_str());
  }

  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  // The status and the announced length have to be read before the cleanup, which destroys the
  // handle.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_off_t announced = -1;
  curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  curl_easy_cleanup(curl);
  curl_slist_free_all(headers);

  // OnProgress aborts with the same code for a cancel and for an oversized length, so the cancel
  // flag is looked at first.
  if (rc == CURLE_ABORTED_BY_CALLBACK && cancel_ && cancel_->load()) {
    answer.clear();
    return sync_texts::Cancelled();
  }
  if (receiver.tooLarge || (rc == CURLE_ABORTED_BY_CALLBACK && announced > 0)) {
    answer.clear();
    return sync_texts::TooLarge();
  }
  // A timeout with a status means the answer had begun and was cut off. With status 0 nothing had
  // arrived, and it falls through to the connection error below.
  if (rc == CURLE_PARTIAL_FILE || rc == CURLE_RECV_ERROR ||
      (rc == CURLE_OPERATION_TIMEDOUT && status != 0) || rc == CURLE_HTTP2_STREAM) {
    answer.clear();
    return sync_texts::Truncated();
  }
  if (rc == CURLE_PEER_FAILED_VERIFICATION || rc == CURLE_SSL_CACERT_BADFILE) {
    return Cp("服务器的证书无法验证，连接已中止。");
  }
  if (rc != CURLE_OK) {
    return Format(Cp("无法连接服务器（%s）。").c_str(), curl_easy_strerror(rc));
  }
  if (status >= 300 && status < 400) {
    const std::string where = receiver.location.empty() ? Cp("别处") : receiver.location;
    answer.clear();
    return Format(Cp("服务器要求改用另一个地址：%s（请把它填作服务器地址）。").c_str(),
                  where.c_str());
  }
  if (status != 200) {
    // StatusError looks into the body, so `answer` is cleared only after it.
    std::string error = StatusError(status, account_, answer);
    answer.clear();
    return error;
  }
  return std::string();
}
