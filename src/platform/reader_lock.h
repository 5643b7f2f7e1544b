#pragma once

// The state folder's lock: an advisory lock on ".reader.lock" in the state folder. The running
// reader holds it for its whole run (it reads config.xml only once it holds it, and rewrites that
// file from its own tree); a command of the tool that changes the folder holds it for as long as
// it runs. The lock goes with the process, so a crash never leaves it behind. The reader writes
// its process id into the file, so that a later start can tell a reader that holds the folder
// (perhaps in another session, where it cannot be woken) from a command that will soon be done.

#include <sys/types.h>

#include <string>

enum class ReaderLockState {
  kTaken,       // this object holds it now
  kHeld,        // another process holds it
  kUnwritable,  // the lock file can be neither made nor opened (a missing or read-only folder)
};

class ReaderLock {
 public:
  ReaderLock() = default;
  ~ReaderLock();
  ReaderLock(const ReaderLock&) = delete;
  ReaderLock& operator=(const ReaderLock&) = delete;

  // Tries once to take the lock of the state folder `dir` (with a trailing '/'). In a folder
  // that cannot be written, an existing lock file is still locked when it can be opened.
  ReaderLockState TryAcquire(const std::string& dir);
  // True when TryAcquire took it.
  bool Acquire(const std::string& dir) { return TryAcquire(dir) == ReaderLockState::kTaken; }
  // Writes this process's id into the lock file (the reader does, after taking it).
  void MarkAsReader();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  bool marked_ = false;
};

// True while some process holds the lock of the state folder `dir`.
bool IsReaderRunning(const std::string& dir);

// The process id of the reader that holds the lock of `dir` now, or 0 when the lock is free or
// held by something else (a command of the tool).
pid_t LockHoldingReader(const std::string& dir);

// The lock file's name in the state folder.
constexpr const char* kReaderLockFileName = ".reader.lock";
