#pragma once

// The update worker: fetches the marked channels of its job one after another, merges each
// into the channel's data file and reports every step to the frame, synchronously:
//   success  1125 (j, 0), [1128 (new items, j)], 1126 (document), 1127 (j), 1125 (j, 1)
//   failure  1125 (j, 0), 1132 (message), 1125 (j, 1)
// and 1129 once after the last channel. Failures never stop the worker.

#include <functional>
#include <memory>
#include <string>

#include "fetch/update_job.h"

void UpdateThreadProc(std::unique_ptr<UpdateJob> job);

// The exclusive step of one channel's update: reads the channel's stored document (for a
// channel without a data file, downloads and parses the feed a second time, before taking the
// lock), clears it when it cannot be read, merges `fresh` into it and saves it, all as one step
// under the data-file lock, so that no save by another thread or process falls in between.
// The merged document goes to `stored`, copies of the new items to `newItems`. `afterRead`, when
// given, runs inside the step just after the read (tests race other writers against it).
void MergeIntoDataFile(const std::string& url, int maxItems, const CRssDoc& fresh, CRssDoc& stored,
                       RssItemArray& newItems, const std::function<void()>& afterRead = nullptr);
