#pragma once

// The offline journal: every change made here that the server must hear of, kept until it has
// been sent, in "Sync/journal.json":
//
//   {"format": "Gleanpost sync journal 1", "next": <next sequence number>,
//    "entries": [{"seq": 1, "kind": "flag", "feed": 12, "key": "...", "read": 1},
//                {"seq": 2, "kind": "feed-read", "feed": 12, "upTo": 3456},
//                {"seq": 3, "kind": "unsubscribe", "feed": 9},
//                {"seq": 4, "kind": "subscribe", "url": "...", "cat": 3}, ...]}
//
// An item is named by its key (ItemKey, store/item_identity.h); entries written before items
// had keys name it by its link ("link"), which is the key of an item without a guid.
//
// Each record is written whole (atomically, flushed) before the call returns, so a kill loses
// no change recorded before it. A later flag of the same item replaces the earlier one (only
// the last state is ever sent), and flags are sent as states, never as toggles: entries sent
// twice because a kill came between the sending and the removal set the same state twice and
// flip nothing back. The sync sends the entries up to a sequence number, then removes those.
//
// Order for callers: record the change here first, then save the data file; a kill between
// the two then sends a change the data file lacks, which the sync's next look at the server
// brings back, instead of a change the server never hears of, which the sync would undo.

#include <string>
#include <utility>
#include <vector>

#include "store/channel_entry.h"

struct JournalEntry {
  enum Kind { kFlag, kFeedRead, kUnsubscribe, kSubscribe };
  long long seq = 0;
  Kind kind = kFlag;
  int feedId = 0;      // every kind but kSubscribe
  std::string key;     // kFlag: the item's key (code page)
  bool read = false;   // kFlag
  long long upTo = 0;  // kFeedRead: the largest article id held when the feed was marked read
  std::string url;     // kSubscribe: the address of the channel subscribed here (code page)
  int categoryId = 0;  // kSubscribe: the server's category it goes into (0: none)
};

class SyncJournal {
 public:
  // The journal at `path` (JournalPath() for the state folder's).
  explicit SyncJournal(std::string path);
  static std::string DefaultPath();

  // Error texts (code page), empty on success; on failure the journal is as it was.
  std::string RecordFlags(int feedId, const std::vector<std::pair<std::string, bool>>& flags);
  std::string RecordFeedRead(int feedId, long long upTo);
  std::string RecordUnsubscribe(int feedId);
  std::string RecordSubscribe(const std::string& url, int categoryId);
  // A subscription of `url` still waiting here goes (its channel was deleted before it went).
  std::string ForgetSubscribe(const std::string& url);

  std::string Load(std::vector<JournalEntry>& entries) const;
  // Removes the entries up to `seq` (those a sync has sent).
  std::string RemoveThrough(long long seq);

 private:
  std::string Append(std::vector<JournalEntry> added);
  std::string LoadLocked(std::vector<JournalEntry>& entries, long long& next) const;
  std::string SaveLocked(const std::vector<JournalEntry>& entries, long long next) const;

  std::string path_;
};

// The read flags of items of `channel` (by key) changed: what SyncedReadFlagRecorder calls for
// every flag a data file takes. Nothing happens for a channel that is not synced. Error text.
std::string RecordSyncedReadFlags(const ChannelEntry& channel,
                                  const std::vector<std::pair<std::string, bool>>& flags);
// 全部标记为已读 of a synced channel, after its items' flags were recorded: the server marks
// the feed read too (what it holds beyond this channel's items) unless it has articles the
// user has not seen here yet.
std::string RecordSyncedChannelRead(const ChannelEntry& channel);
// A synced channel deleted here: the server unsubscribes at the next sync. A channel whose
// subscription there has not gone yet keeps it from going.
std::string RecordSyncedUnsubscribe(const ChannelEntry& channel);
// A channel subscribed here into the account's group: the server subscribes at the next sync,
// into `categoryId` (0: none), and the channel becomes the server's feed.
std::string RecordSyncedSubscribe(const std::string& url, int categoryId);
