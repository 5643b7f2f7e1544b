#pragma once

// What the last successful sync of the account saw, in "Sync/state.json":
//
//   {"format": "Gleanpost sync state 1", "account": "<user>@<server>",
//    "sinceId": <largest article id taken>, "lastSync": <seconds since 1970>,
//    "recentTop": <the article on top of the server's recently read list>,
//    "categories": {"<id>": "<title>", ...},
//    "feeds": {"<id>": {"title": "...", "url": "...", "cat": <category id>}, ...}}
//
// The server's tree as it was tells a change made there since (a feed renamed or moved, a
// category renamed or removed) from one made here, which the next sync must leave alone. The
// state of another account is not used: a changed account starts over.

#include <ctime>
#include <map>
#include <string>

#include "store/channel_tree.h"
#include "sync/sync_service.h"

struct SyncState {
  std::string account;
  long long sinceId = 0;
  std::time_t lastSync = 0;  // 0: never
  long long recentTop = 0;   // the latest read article the last sync saw there
  RemoteTree tree;           // without unread counts

  // A missing or damaged file, or one of another account, is a fresh state: the next sync takes
  // everything again (merged by link, nothing is lost).
  static void Load(const std::string& account, SyncState& state);
  std::string Save() const;
  static std::string Path();
};

// The account is gone or another: its state, its article index and its journal go, and every
// synced channel of `tree` becomes a channel of this reader only (it keeps its items and its
// address; its items are named by their links again, as before the server named them, so the
// feed's next update merges into them). Returns how many channels changed.
int ForgetSyncAccount(ChannelTree& tree);
// The same for the window's records.
int ForgetSyncAccount(ChannelEntries& entries);
