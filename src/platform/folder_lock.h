#pragma once

// An exclusive advisory lock on a folder for the object's lifetime: a read-change-write of a
// small file in it by this process and one by another process (the reader and the tool) never
// interleave. Threads of one process that share a folder take turns as well, since each lock
// opens its own descriptor. A folder that cannot be opened is not locked.

#include <string>

class FolderLock {
 public:
  explicit FolderLock(const std::string& dir);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};
