#pragma once

// One request of a sync service's API: a body posted to the account's endpoint, the answer's
// body back. The real one is libcurl (curl_api_transport.h); tests may stand in.

#include <string>

class ApiTransport {
 public:
  virtual ~ApiTransport() = default;
  // Posts `body` (JSON) and gives the answer's body. Error text (code page), empty on success:
  // an answer that did not arrive whole, was too large or was not a 200 is a failure.
  virtual std::string Post(const std::string& body, std::string& answer) = 0;
};
