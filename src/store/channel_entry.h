#pragma once

// The record behind each channel node of the channel tree, and the label a channel shows.
// Records live in one array for the whole run: a record is appended when its channel node is
// made and never removed or moved (removal only sets bDeleted), so an index names the same
// record until the program ends. Update workers get a copy of the array and report by index.

#include <string>
#include <vector>

#include "store/rss_doc.h"

struct ChannelEntry {
  std::string strName;     // as the user sees it
  std::string strLink;     // the feed's address; also names the data file
  void* hItem = nullptr;   // the channel's node in the tree control; opaque below the views
  int nAllNewsNum = 0;     // stored items, as last counted
  int nUnReadNewsNum = 0;  // of those, unread
  int nTTU = 60;           // update interval, minutes
  int nMaxNewsNum = 500;   // items the channel keeps
  int nNewNewsNum = 0;     // items announced by the notifier since it was last cleared
  int bDeleted = 0;        // 1 once the channel's node has been removed
  int bSelected = 0;       // read from config.xml and written back unchanged
  int bUpdate = 0;         // in a worker's copy only: 1 marks a channel to fetch
  // The encoding the channel's feed is read in, one of kEncodingChoices' values; empty:
  // automatic, decided from the bytes, their declaration and the server.
  std::string strEncoding;
  // The data file's modification time (ns) when the counts above were taken from it; 0: the
  // counts came from config.xml. Not stored.
  long long nCountsFileTime = 0;
  // The feed's id on the sync account's server when the channel comes from it (0: a channel of
  // this reader only); negative when the server no longer has that feed, whose channel is kept
  // (and marked kGoneFromSyncServer).
  int nSyncFeedId = 0;
  // The user the feed's server wants (HTTP authentication); the password is in the secret
  // store under FeedPasswordKey (feed_address.h), never here. Empty: none.
  std::string strUser;
  // Whether the feed is gone (ChannelGone): a gone channel keeps its items and is fetched only
  // when the user updates it on purpose (one the sync account's server lost, never: its items
  // came from that server alone).
  int nGone = 0;
};

enum ChannelGone : int {
  kChannelLive = 0,
  kGoneByServer = 1,        // its server answered 410 Gone
  kGoneAfterFailures = 2,   // every fetch failed for 30 days
  kGoneFromSyncServer = 3,  // the sync account's server no longer has its feed
};

// The encoding choices a channel offers, in the order they are shown: the label (UTF-8) and
// the value kept in ChannelEntry::strEncoding and config.xml.
struct EncodingChoice {
  const char* label;
  const char* value;
};
inline constexpr EncodingChoice kEncodingChoices[] = {
    {"自动", ""},
    {"UTF-8", "UTF-8"},
    {"GB18030", "GB18030"},
    {"Big5", "Big5"},
    {"windows-1252", "windows-1252"},
};

using ChannelEntries = std::vector<ChannelEntry>;

// "%s(%d/%d)": name, unread count, count of all stored items.
std::string ChannelLabel(const ChannelEntry& entry);
// What the tree and the tool's listings show: the label, and "（已失效）" after a gone
// channel's.
std::string ChannelNodeLabel(const ChannelEntry& entry);

// Counts the document's items and its unread items and gives both to every live record whose
// address equals the document's byte for byte, noting the data file's time. Returns the indexes
// of the records changed, in index order, so the caller can relabel their nodes.
std::vector<int> UpdateChannelCounts(ChannelEntries& entries, const CRssDoc& doc);
