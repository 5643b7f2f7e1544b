#pragma once

// What the HTTP status of a feed's answer means to a reader: whether it is a failure, and the
// words that tell the user which one. A failing answer's body (an error page, or a feed a
// misconfigured server sends with a 404 or 410) is never taken for the feed.

#include <string>

// A failure: anything but 2xx and 304. 0 (no HTTP status: nothing came, or not HTTP) is none.
bool IsFailingStatus(long status);

// "服务器返回 404（找不到该频道）。" (code page).
std::string HttpStatusFailure(long status);

// The channel's server says it is gone for good.
constexpr long kHttpGone = 410;
// It wants a user and a password.
constexpr long kHttpUnauthorized = 401;
