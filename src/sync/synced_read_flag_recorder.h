#pragma once

// Every read flag a synced channel's data file takes reaches the journal first: the read-flag
// observer (store/read_flag_observer.h) the reader and the tool install, so that opening an
// item, the list's marking commands, 全部标记为已读, search rows and the tool's mark-read and
// mark-unread are all heard, whichever way they change the file. The channels it knows are the
// ones last handed to SetChannels (the owner of the tree hands them over after every change of
// it); a flag of any other file is no business of the sync.

#include <memory>
#include <string>
#include <vector>

#include "store/channel_entry.h"
#include "store/read_flag_observer.h"

class SyncedReadFlagRecorder {
 public:
  SyncedReadFlagRecorder();
  // Uninstalls itself when it is the process's observer.
  ~SyncedReadFlagRecorder();
  SyncedReadFlagRecorder(const SyncedReadFlagRecorder&) = delete;
  SyncedReadFlagRecorder& operator=(const SyncedReadFlagRecorder&) = delete;

  // The synced channels: live records with a feed id above 0, by address. Any thread.
  void SetChannels(const ChannelEntries& entries);

  // Records `changes` of the file of `url` when it is a synced channel's; error text.
  std::string Record(const std::string& url, const std::vector<ReadFlagChange>& changes) const;

  // Becomes the process's read-flag observer.
  void Install();

 private:
  struct Channels;
  std::shared_ptr<Channels> channels_;  // shared with the installed observer
  bool installed_ = false;
};
