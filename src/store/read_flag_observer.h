#pragma once

// Who hears of read flags before they reach a data file. The sync's journal must have a flag of
// a synced channel before its data file does (sync/synced_read_flag_recorder.h), and the store
// knows nothing of the sync, so the program installs one observer at start: ChangeStoredReadFlags
// (read_flag_save.h), the one place a file's flags change, calls it under the data file's lock
// with the flags the change gives, before it writes. An error text from the observer stops the
// write: the file stays as it was and the caller gets that error. One hook where every flag
// passes, rather than a call beside each caller, so that no way of marking can miss it.

#include <functional>
#include <string>
#include <vector>

struct ReadFlagChange {
  std::string key;  // the item's key (ItemKey, item_identity.h)
  bool read = false;
};

// The observer: the channel's address and the items whose flag the file is about to change.
// It may be called from any thread that marks (the window's marking threads too).
using ReadFlagObserver =
    std::function<std::string(const std::string& url, const std::vector<ReadFlagChange>& changes)>;

// Replaces the process's observer (empty: none).
void SetReadFlagObserver(ReadFlagObserver observer);

// Calls the observer; success without one.
std::string NotifyReadFlagObserver(const std::string& url,
                                   const std::vector<ReadFlagChange>& changes);
