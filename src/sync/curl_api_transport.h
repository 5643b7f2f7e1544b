#pragma once

// The sync API over libcurl, bounded as a feed download is (fetch/download.h's limits: answer
// size, connect time, stalls, total time). Certificates are verified; plain http to anything
// but the machine's own addresses is refused unless the account allows it; redirects are not
// followed (a POST that carries a password goes nowhere the user did not name), the new address
// is named in the error instead. HTTP authentication in front of the server when the account
// has an HTTP user. Proxies come from the environment, as for feeds.

#include <atomic>
#include <memory>
#include <string>

#include "sync/api_transport.h"
#include "sync/sync_account.h"

class CurlApiTransport : public ApiTransport {
 public:
  // `endpoint`: the address requests go to (the account's folder followed by "api/"). Once
  // `cancel` (may be null) is set, a request under way ends at once and fails, as do later ones.
  CurlApiTransport(std::string endpoint, const SyncAccount& account, const SyncSecrets& secrets,
                   std::shared_ptr<const std::atomic<bool>> cancel = nullptr);

  std::string Post(const std::string& body, std::string& answer) override;

 private:
  std::string endpoint_;
  SyncAccount account_;
  SyncSecrets secrets_;
  std::shared_ptr<const std::atomic<bool>> cancel_;
};
