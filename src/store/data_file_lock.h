#pragma once

// Makes a read or write of a channel data file exclusive: one thread of this process at a time,
// and one process at a time (the reader and the command-line tool may share a state folder).
// Each data file has a lock of its own, so that the updates of different channels can write
// their files at once. In this process a table names the files held and by which thread;
// between processes each file has one byte of the data folder's ".lock" (picked by its name;
// two names that share a byte take turns) under an open-file-description record lock, and a
// process that holds any file of the folder also holds a shared flock on ".lock". A lock of
// the whole folder (for what renames many data files) is that flock taken exclusively: it waits
// for every file lock of every process, and so does an older version of the program, which
// takes the same exclusive flock for each file.
//
// A thread that holds a lock may take it again, so a caller can make a read, a merge and a write
// one exclusive step; a thread that holds the folder's lock may take any file's. A thread that
// holds one file's lock takes another's only where no one takes the two the other way round
// (a move between files takes the folder), and never takes the folder's. Never hold a lock
// while waiting for the network.

#include <cstdint>
#include <string>

class DataFileLock {
 public:
  enum Purpose { kRead, kWrite };
  enum WholeFolder { kWholeFolder };
  // A read does not create the lock file: files are replaced whole, so a read alone can never
  // see half a file, and reading a data file elsewhere leaves nothing behind in its folder.
  explicit DataFileLock(const std::string& dataFilePath, Purpose purpose = kWrite);
  // Every data file of the folder `dataFilePath` lies in.
  DataFileLock(const std::string& dataFilePath, WholeFolder);
  ~DataFileLock();
  DataFileLock(const DataFileLock&) = delete;
  DataFileLock& operator=(const DataFileLock&) = delete;

 private:
  enum Kind { kFile, kAgain, kFolder, kInFolder };
  std::string dir_;
  uint64_t byte_ = 0;  // the file's byte of ".lock"; 0 for the whole folder
  Kind kind_ = kFile;
  bool recorded_ = false;  // the byte is locked for other processes
};
