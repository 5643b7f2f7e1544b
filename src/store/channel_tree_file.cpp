#include "store/channel_tree_file.h"

#include <sys/stat.h>

#include <utility>

#include "platform/file_copy.h"
#include "store/store_texts.h"

bool ChannelTreeFile::Stamp::operator==(const Stamp& other) const {
  return exists == other.exists && device == other.device && inode == other.inode &&
         size == other.size && seconds == other.seconds && nanoseconds == other.nanoseconds;
}

ChannelTreeFile::ChannelTreeFile(std::string path) : path_(std::move(path)) {}

ChannelTreeFile::Stamp ChannelTreeFile::StampNow() const {
  Stamp stamp;
  struct stat st {};
  if (stat(path_.c_str(), &st) != 0) return stamp;
  stamp.exists = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = static_cast<unsigned long long>(st.st_size);
  stamp.seconds = st.st_mtim.tv_sec;
  stamp.nanoseconds = st.st_mtim.tv_nsec;
  return stamp;
}

ChannelTreeOpening ChannelTreeFile::Open() {
  ChannelTreeOpening opening;
  stamp_ = StampNow();
  ChannelTreeReading reading;
  opening.tree = LoadChannelTree(path_, reading);
  opening.damaged = reading.damaged;
  if (reading.damaged) {
    opening.keptCopy = KeepCopyBeside(path_, "damaged");
    writable_ = !opening.keptCopy.empty();
  }
  base_ = opening.tree;
  return opening;
}

bool ChannelTreeFile::TakeChangesOnDisk(ChannelTreeChanges& changes, std::string& keptCopy) {
  changes = ChannelTreeChanges();
  keptCopy.clear();
  const Stamp now = StampNow();
  if (now == stamp_) return false;
  stamp_ = now;
  if (!now.exists) return true;  // removed: the next write puts the tree back
  ChannelTreeReading reading;
  ChannelTree theirs = LoadChannelTree(path_, reading);
  if (reading.damaged) {
    // What could be read of it would look like removals: none is taken in.
    keptCopy = KeepCopyBeside(path_, "damaged");
    writable_ = !keptCopy.empty();
    return true;
  }
  writable_ = true;
  changes = DiffChannelTrees(base_, theirs);
  base_ = std::move(theirs);
  return true;
}

std::string ChannelTreeFile::Save(const ChannelTree& tree) {
  // Over a damaged file that could not be kept, a write would be the end of it.
  if (!writable_ || !SaveChannelTree(tree, path_)) return store_texts::SaveFileFailed();
  stamp_ = StampNow();
  base_ = tree;
  return std::string();
}
