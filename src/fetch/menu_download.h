#pragma once

// The recommended menu's two requests, made by its refresh thread: the client identifier from
// the identifier service, and the menu file, sent with the request identity text as its user
// agent. No Qt; any thread.

#include <atomic>
#include <cstddef>
#include <string>

#include "fetch/menu_file.h"

// The request identity text for a client identifier: "QZ_R1000_<id>__", cut at 63 bytes.
std::string BuildAgentText(const std::string& clientId);

enum class ClientIdAnswer {
  kUnreachable,  // no answer at all: nothing is to be stored, a later start asks again
  kAnswered,     // the service answered; `clientId` is the identifier or empty
};

// Asks `url` for an identifier: the first 15 bytes of the answer are collected (across however
// many pieces they arrive in); 1 to 14 bytes are the identifier, 15 or more, none, a broken
// body or an HTTP error status leave it empty. `cancel` (may be null) stops the request.
ClientIdAnswer FetchClientIdFrom(const std::string& url, std::string& clientId,
                                 const std::atomic<bool>* cancel);

// Fetches the menu file from `url` with `agent` as the user agent (none when empty), through a
// private temporary file (mode 0600, prefix "MENU", in GetPrivateTempDir()), and replaces the
// file at `menuPath` whole only when the answer reads as a menu file and is at most
// kMaxMenuFileBytes long. The HTTP status is not looked at: an error page is not a menu file.
// True when `menuPath` was replaced; on any failure it is as it was.
bool DownloadMenuFileTo(const std::string& url, const std::string& agent,
                        const std::string& menuPath, const std::atomic<bool>* cancel);
