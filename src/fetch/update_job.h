#pragma once

// What an update worker is given: where to report, its own copy of the channel records with the
// channels to fetch marked (bUpdate = 1), and what it does before them. Index j of the copy is
// index j of the tree's records. The worker owns the job.

#include <atomic>
#include <memory>
#include <vector>

#include "fetch/channel_prefetcher.h"
#include "fetch/feed_passwords.h"
#include "fetch/fetch_backoff.h"
#include "fetch/frame_messages.h"
#include "store/channel_entry.h"

// Work a worker does before it fetches its channels: the sync of the account (sync/), which
// brings the synced channels' items from the server and reports them to the frame with the
// messages of a channel's update. The worker never fetches a channel of the server from its own
// address (a record with a sync feed id).
class UpdatePrelude {
 public:
  virtual ~UpdatePrelude() = default;
  virtual void Run(FrameMessageSink& frame) = 0;
};

struct UpdateJob {
  FrameMessageSink* pFrame = nullptr;
  std::unique_ptr<ChannelEntries> pEntries;
  // Set when the worker is to stop after its current channel; may be null.
  std::shared_ptr<const std::atomic<bool>> stopRequested;
  // The channels whose servers asked for a pause, shared by the frame's workers; null: the
  // worker keeps a book of its own.
  std::shared_ptr<FetchBackoff> backoff;
  // How many channels are fetched at once, at most 8; 1 fetches one channel at a time.
  size_t fetchAhead = 8;
  // The bytes the bodies held ahead share (ChannelPrefetcher); a larger feed still updates.
  size_t aheadBytes = ChannelPrefetcher::kAheadBytes;
  // How many channels' exclusive steps run at once, at most (within `fetchAhead` and the
  // cores). A step is short beside a parse, but a new data file waits for the disk twice; with
  // only two allocator arenas, more than four add more contention than they gain (measured on
  // 2,000 feeds).
  size_t mostSteps = 4;
  // The memory freed by each channel goes back to the system before the next is sent, so that
  // what one channel left behind never adds to a later channel's peak. Costs about a
  // millisecond a channel.
  bool trimEachChannel = false;
  // Runs first; may be null.
  std::unique_ptr<UpdatePrelude> prelude;
  // The passwords of channels behind one; null: none is sent.
  std::shared_ptr<FeedPasswordSource> passwords;
  // Whether a channel whose server moved it for good (301/308) moves with it: its data file
  // goes to the new address's name and the frame is told (1133). False where config.xml cannot
  // follow (the tool while a reader holds the state folder): the channel stays where it is.
  bool followMoves = true;
};
