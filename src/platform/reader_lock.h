#pragma once

// The running reader holds an advisory lock on a file in its state folder for its whole run, so
// the command-line tool can refuse to change config.xml under it (the reader rewrites that file
// from its own tree). The lock goes with the process, so a crash never leaves it behind.

#include <string>

class ReaderLock {
 public:
  ReaderLock() = default;
  ~ReaderLock();
  ReaderLock(const ReaderLock&) = delete;
  ReaderLock& operator=(const ReaderLock&) = delete;

  // Takes the lock of the state folder `dir` (with a trailing '/'). False when another process
  // holds it or the file cannot be made (a read-only folder); the reader runs on either way.
  bool Acquire(const std::string& dir);

 private:
  int fd_ = -1;
};

// True while a reader holds the lock of the state folder `dir`.
bool IsReaderRunning(const std::string& dir);

// The lock file's name in the state folder.
constexpr const char* kReaderLockFileName = ".reader.lock";
