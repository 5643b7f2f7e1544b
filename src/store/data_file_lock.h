#pragma once

// Makes a read or write of a channel data file exclusive: one thread of this process at a time,
// and, through an advisory lock on the file ".lock" in the data folder, one process at a time
// (the reader and the command-line tool may share a state folder). A thread that holds the lock
// may take it again, so a caller can make a read, a merge and a write one exclusive step.
// Never hold it while waiting for the network.

#include <string>

class DataFileLock {
 public:
  enum Purpose { kRead, kWrite };
  // A read does not create the lock file: files are replaced whole, so a read alone can never
  // see half a file, and reading a data file elsewhere leaves nothing behind in its folder.
  explicit DataFileLock(const std::string& dataFilePath, Purpose purpose = kWrite);
  ~DataFileLock();
  DataFileLock(const DataFileLock&) = delete;
  DataFileLock& operator=(const DataFileLock&) = delete;
};
