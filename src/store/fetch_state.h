#pragma once

// What a channel's server told us that outlives the process, kept beside its data file in
// "<data file name>.fetch", a file of text lines:
//
//   Gleanpost fetch state 1
//   the channel's exact address (code page)
//   retry-after SECONDS            optional: not fetched before then (a 429 or 503 asked so)
//   failing-since SECONDS COUNT    optional: the first failure of the failures since the last
//                                  success, and how many there were
//
// SECONDS counts from 1970 UTC. A file that names another address counts for nothing (data
// files named by the earlier rule were shared by addresses). Lines a reader does not know are
// passed over. A file that would say nothing is removed.

#include <ctime>
#include <string>

struct FetchState {
  std::time_t retryUntil = 0;
  std::time_t failingSince = 0;
  int failures = 0;
  bool empty() const { return retryUntil == 0 && failingSince == 0 && failures == 0; }
};

inline constexpr char kFetchStateSuffix[] = ".fetch";

std::string FetchStatePath(const std::string& url);

// The state kept for `url`; empty when there is none (or it cannot be read).
FetchState ReadFetchState(const std::string& url);
// Replaces the file whole; an empty state removes it. False when it could not be written.
bool WriteFetchState(const std::string& url, const FetchState& state);
void RemoveFetchState(const std::string& url);

// A failure of the channel's fetch at `now`, counted in its file (under the data-file lock,
// so two workers count both). Returns the state as it now stands.
FetchState RecordFetchFailure(const std::string& url, std::time_t now);
// A success: the run of failures is over, and so is any pause (the file goes).
void RecordFetchSuccess(const std::string& url);

// Whether a run of failures means the feed is dead: failing for 30 days, over at least ten
// tries (so a reader that was not started for a month, and then finds no network, condemns
// nothing).
bool FailingForGood(const FetchState& state, std::time_t now);
inline constexpr int kFailingDays = 30;
inline constexpr int kFailingTries = 10;
