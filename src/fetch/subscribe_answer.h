#pragma once

// What the download of an address being subscribed to (the wizard's, `add`'s) gave, read the
// same way for both: a feed, a web page that names feeds (feed_discovery.h), a server that
// wants a user and a password, or a failure with its message. Parsing only, no I/O.

#include <string>
#include <vector>

#include "fetch/download.h"
#include "fetch/feed_discovery.h"
#include "store/rss_doc.h"

struct SubscribeAnswer {
  enum Kind {
    kFeed,           // `doc` holds it
    kPage,           // a web page naming `feeds` (one or more)
    kNeedsPassword,  // a 401: `error` says so
    kFailed,         // `error` says why
  };
  Kind kind = kFailed;
  std::string error;  // code page
  std::vector<DiscoveredFeed> feeds;
};

// `downloaded`: DownloadUrl's result; `text` its body. `withPassword`: credentials were sent
// (a 401 then means they were wrong). `doc` gets the address and, for a feed, the items (its
// encoding choice and item limit as the caller set them).
SubscribeAnswer ReadSubscribeAnswer(const std::string& url, bool downloaded,
                                    const DownloadAnswer& answer, std::string&& text,
                                    bool withPassword, CRssDoc& doc);

// The wizard's and the tool's words for a failed download.
const std::string& SubscribeConnectFailedText();
