#pragma once

// Where a sync's changes to the channel tree go: the owner of the tree, on its own thread (the
// window's user-interface thread for the reader's sync, sync_update_step.h).

#include <map>
#include <vector>

#include "sync/tree_mapping.h"

class SyncTreeSink {
 public:
  virtual ~SyncTreeSink() = default;
  // Applies `changes` to the tree and writes it; returns only once done. `recordOfFeed` gets
  // the record index of each channel a kAddChannel step placed, by its feed id.
  virtual void ApplySyncedTree(const std::vector<TreeChange>& changes,
                               std::map<int, int>& recordOfFeed) = 0;
};
