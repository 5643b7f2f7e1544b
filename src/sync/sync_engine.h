#pragma once

// One sync of the account, the same for the tool and for the reader's update workers:
//   1. the journal's changes made here are sent, in order (sync_journal.h), each leaving the
//      journal as soon as the server has taken it (a subscription the server refuses leaves it
//      too, with a notice);
//   2. the server's tree, its articles newer than the last one taken, and its recent reads are
//      read, and for each feed whose unread count is not what this side expects, its unread
//      articles (all feeds' after a day or more without a sync);
//   3. only when every answer was whole and sound: each channel with new articles or changed
//      flags is merged into its data file (one exclusive step each, as an update's merge), and
//      the article index and the state are written.
// So the conflict rule is: changes made here and not yet sent are sent first, then the server's
// state is taken (a change made here while the sync runs is kept and goes next time). A failure
// in 1 or 2 leaves every file of the user's as it was (only the journal has lost what the
// server took). Config.xml belongs to its owner: the changes to
// the tree come back as steps (tree_mapping.h) for the caller to apply.

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "fetch/feed_passwords.h"
#include "store/channel_tree.h"
#include "sync/sync_service.h"
#include "sync/tree_mapping.h"

struct SyncOptions {
  std::string account;    // names the state: "<user>@<server>"
  std::string serverUrl;  // the account's folder, for items without a link
  std::string rootName;   // the account's group (code page)
  ChannelDefaults defaults;
  std::time_t now = 0;
  // Where the password of a channel behind HTTP authentication comes from when it is
  // subscribed on the server (the server's fetcher needs it); none: subscribed without one.
  std::shared_ptr<FeedPasswordSource> passwords;
};

// A channel whose data file the sync changed.
struct SyncedChannel {
  int feedId = 0;
  std::string url;  // its address (code page), the key of its data file
  int all = 0;      // items stored, after the sync
  int unread = 0;
  RssItemArray newItems;  // copies, for the notifier
};

struct SyncOutcome {
  std::string error;  // code page; empty on success
  std::vector<TreeChange> changes;
  std::vector<SyncedChannel> channels;
  // What the user is to hear beside the outcome (a subscription the server refused), code
  // page; kept also when the sync failed later.
  std::vector<std::string> notices;
  int sent = 0;          // changes made here that were sent
  int sendRequests = 0;  // the requests that sent them
  int newArticles = 0;   // articles taken from the server
  int markedRead = 0;    // items marked read because the server has them read
  int markedUnread = 0;  // and unread
  int requests = 0;
};

SyncOutcome RunSync(SyncService& service, const ChannelTree& tree, const SyncOptions& options);

// Applies the outcome to a tree as the tool keeps it: the steps, then the counts.
void ApplySyncOutcome(ChannelTree& tree, const SyncOutcome& outcome);
