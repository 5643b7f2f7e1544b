#pragma once

// The update worker: updates the marked channels of its job one after another, merges each
// into the channel's data file and reports every step to the frame, synchronously:
//   success  1125 (j, 0), [1128 (new items, j)], 1126 (document), 1127 (j), 1125 (j, 1)
//   failure  1125 (j, 0), 1132 (message), 1125 (j, 1)
// and 1129 once after the last channel. Failures never stop the worker.
//
// The downloads and parses run ahead (channel_prefetcher.h); the messages, their order and
// each channel's exclusive step are those of one channel at a time. A download is conditional
// when the channel has a data file and validators (http_validators.h) for its address and
// encoding choice: a 304 answer is a success with nothing new (1126 carries the stored document,
// nothing is parsed or merged; a data file that cannot be read drops the validators and the feed
// is fetched whole). A 429 or 503 with Retry-After skips the channel until then, in every
// worker that shares the job's backoff book, with a failure message naming the time.

#include <functional>
#include <memory>
#include <string>

#include "fetch/update_job.h"
#include "store/http_validators.h"

void UpdateThreadProc(std::unique_ptr<UpdateJob> job);

// The exclusive step of one channel's update: reads the channel's stored document (for a
// channel without a data file, downloads and parses the feed a second time, before taking the
// lock), clears it when it cannot be read, merges `fresh` into it and saves it, all as one step
// under the data-file lock, so that no save by another thread or process falls in between.
// The merged document goes to `stored`, copies of the new items to `newItems`. `afterRead`, when
// given, runs inside the step just after the read (tests race other writers against it).
void MergeIntoDataFile(const std::string& url, int maxItems, const CRssDoc& fresh, CRssDoc& stored,
                       RssItemArray& newItems, const std::function<void()>& afterRead = nullptr);
// The same for a channel read in `encoding` (its second download, if any, too); with
// `validators` (those of the answer `fresh` came from), they are written in the same step once
// the save has succeeded, and removed when it failed.
void MergeIntoDataFile(const std::string& url, int maxItems, const CRssDoc& fresh, CRssDoc& stored,
                       RssItemArray& newItems, const std::function<void()>& afterRead,
                       const std::string& encoding, const HttpValidators* validators);
