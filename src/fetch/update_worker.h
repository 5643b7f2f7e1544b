#pragma once

// The update worker: updates the marked channels of its job, merges each into the channel's
// data file and reports every step to the frame, synchronously:
//   success  1125 (j, 0), [1133 (j, address)], [1134 (j, 0)], [1128 (new items, j)],
//            1126 (document), 1127 (j), 1125 (j, 1)
//   failure  1125 (j, 0), [1134 (j, gone)], 1132 (message), 1125 (j, 1)
// and 1129 once after the last channel. Failures never stop the worker; a channel whose data
// file could not be written is a failure, so nothing that was not saved is ever announced. The
// job's prelude (the sync) runs before the first channel, and channels of the sync's server are
// never fetched here.
//
// What the server says is obeyed: a failing status (404, 500 …) is a failure named in the
// message, its body never taken for the feed; a 410 marks the channel gone (1134), and so does
// a run of failures FailingForGood (fetch_state.h) takes for a dead feed; a gone channel that
// is fetched again (the user asked for it) and answers comes back (1134 with 0). A 301 or 308
// at the end of the redirects moves the channel (1133, its data file renamed first), unless
// another channel has that address (a failure) or the job does not follow moves. A channel
// with a user gets its password from the job's source; when it cannot be had, that channel
// fails and the others go on.
//
// The downloads and parses run beside the worker (channel_prefetcher.h), and the worker takes
// the channels as their fetches end, not in list order: one slow server holds back no other
// channel. The exclusive steps of channels with different data files run at once, on up to
// four step threads (within the channels fetched at once and the cores); their messages go
// out from the worker's own thread in the order the channels were taken (step_sequencer.h), each
// channel's together and in their order, so the frame hears what one step at a time told it. A
// download is conditional when the channel has a data file and validators (http_validators.h) for
// its address and encoding choice: a 304 answer is a success with nothing new (1126 carries the
// stored document, nothing is parsed or merged; a data file that cannot be read drops the
// validators and the feed is fetched whole). A 429 or 503 with Retry-After skips the channel until
// then, in every worker that shares the job's backoff book, with a failure message naming the time.
// Asked to stop, the worker cancels the downloads under way, finishes and announces the channels
// whose steps have begun, and leaves the others as they were.

#include <functional>
#include <memory>
#include <string>

#include "fetch/channel_prefetcher.h"
#include "fetch/update_job.h"
#include "store/channel_entry.h"
#include "store/http_validators.h"

void UpdateThreadProc(std::unique_ptr<UpdateJob> job);

// What one channel's exclusive step may be given beyond the fresh document.
struct MergeOptions {
  // Runs inside the step just after the read (tests race other writers against it).
  std::function<void()> afterRead;
  // The channel's encoding choice (also of its second download, if one is made here).
  std::string encoding;
  // Those of the answer `fresh` came from: written in the same step once the save has
  // succeeded, removed when it failed.
  const HttpValidators* validators = nullptr;
  // The fetch `fresh` came from: a channel that had no data file then starts from `fresh`
  // itself. Without it, such a channel's feed is downloaded a second time here.
  const ChannelFetch* fetch = nullptr;
};

// The exclusive step of one channel's update: reads the channel's stored document, merges
// `fresh` into it and saves it, all as one step under the data-file lock, so that no save by
// another thread or process falls in between. A data file that does not read whole is kept
// beside itself as "<name>.damaged-YYYYMMDD-HHMMSS" before the merged document, built from
// nothing, is written over it (and is left as it is when no copy could be made). The merged
// document goes to `stored`, copies of the new items to `newItems`. A channel that starts from
// `fresh` (options.fetch says it had no data file, and none has appeared) takes its items, and
// `fresh` is left empty. Returns the error text, empty when the merged document was saved.
std::string MergeIntoDataFile(const std::string& url, int maxItems, CRssDoc& fresh, CRssDoc& stored,
                              RssItemArray& newItems, const MergeOptions& options = MergeOptions());

// The failure message of a channel whose fetch gave no feed to merge, or empty when it did
// (a parsed feed or an unchanged one).
std::string FetchFailureText(const ChannelEntry& entry, const ChannelFetch& fetch);
// The failure message of a channel whose exclusive step failed with `error`.
std::string StepFailureText(const ChannelEntry& entry, const std::string& error);
