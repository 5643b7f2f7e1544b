#pragma once

// A channel subscribed here (the wizard, an .xml link, an OPML import, the tool's add and
// import-opml) into the account's group is subscribed on the server too: the journal takes the
// subscription, in the category the group stands for, and the next sync sends it and makes the
// channel the server's feed (tree_mapping.h's kLinkChannel). Offline, it waits as every change
// of the journal does.

#include <string>
#include <vector>

#include "sync/sync_account.h"

// Records the subscription of `url` when `groupPath` (names from the top level, code page)
// lies in the group of `account` (none without an account). Error text.
std::string RecordSubscriptionInto(const SyncAccount& account,
                                   const std::vector<std::string>& groupPath,
                                   const std::string& url);
