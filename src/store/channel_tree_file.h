#pragma once

// config.xml as the reader holds it through a run. It is read once (under the state folder's
// lock, which the reader holds from then on); a file that does not read whole is kept beside
// itself as "config.xml.damaged-YYYYMMDD-HHMMSS" before anything can be written over it. Before
// every write the file on disk is compared with the one last read or written (device, inode,
// size, time of last change): when another program has changed it meanwhile, its changes are
// handed to the caller to take in first, so that a write never drops them.

#include <string>

#include "store/channel_tree.h"
#include "store/channel_tree_changes.h"

struct ChannelTreeOpening {
  ChannelTree tree;
  bool damaged = false;  // the file did not read whole: `tree` is what could be read
  std::string keptCopy;  // where the damaged file was kept; empty when no copy could be made
};

class ChannelTreeFile {
 public:
  explicit ChannelTreeFile(std::string path);

  const std::string& Path() const { return path_; }

  // Reads the file. When it is damaged and no copy of it can be made, nothing is ever written
  // over it in this run.
  ChannelTreeOpening Open();

  // Whether another program changed the file since it was last read or written here; if so,
  // `changes` are its changes (none when the file went away or does not read whole; a damaged
  // file is kept beside itself first, its copy's path in `keptCopy`). Each change is handed
  // out once.
  bool TakeChangesOnDisk(ChannelTreeChanges& changes, std::string& keptCopy);

  // Writes the tree whole. Error text, empty on success.
  std::string Save(const ChannelTree& tree);

 private:
  struct Stamp {
    bool exists = false;
    unsigned long long device = 0, inode = 0, size = 0;
    long long seconds = 0, nanoseconds = 0;
    bool operator==(const Stamp& other) const;
  };
  Stamp StampNow() const;

  std::string path_;
  Stamp stamp_;
  ChannelTree base_;      // the tree as last read or written
  bool writable_ = true;  // false over a damaged file that could not be kept
};
