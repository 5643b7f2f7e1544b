#pragma once

// The sync as the first step of an update worker's job (fetch/update_job.h): 全部更新, the
// timer and the start-up update sync the account before they fetch the other channels. The
// frame's messages are those of a feed's update:
//   1125 (j, 0) for every channel of the account as the sync begins;
//   on failure one 1132 "同步账户"<host>"失败：<reason>" (every file of the user's as it was);
//   on success the tree's changes, handed to the frame's user-interface thread first (channels
//   the server added are placed there and given their records), then for each channel whose
//   data file the sync changed [1125 (j, 0)], [1128 (new items, j)], 1126 (its document),
//   1127 (j), 1125 (j, 1); then 1125 (j, 1) for every other channel it began.
// A notice of the sync (a subscription the server refused) is a 1132 of its own.

#include <map>
#include <memory>
#include <vector>

#include "fetch/update_job.h"
#include "store/channel_tree.h"
#include "sync/sync_connection.h"
#include "sync/sync_engine.h"
#include "sync/sync_tree_sink.h"
#include "sync/tree_mapping.h"

class SyncUpdateStep : public UpdatePrelude {
 public:
  // `snapshot`: the tree as the frame holds it, every record of the run at its own index (so
  // the steps name records as the frame numbers them). `options.now` is taken when it runs.
  SyncUpdateStep(std::shared_ptr<SyncConnection> connection, ChannelTree snapshot,
                 SyncOptions options, SyncTreeSink& sink);

  void Run(FrameMessageSink& frame) override;

 private:
  // The record of the channel of `feedId` after the tree's changes, or -1.
  int RecordOf(int feedId, const SyncOutcome& outcome, const std::map<int, int>& added) const;

  std::shared_ptr<SyncConnection> connection_;
  ChannelTree snapshot_;
  SyncOptions options_;
  SyncTreeSink& sink_;
};
