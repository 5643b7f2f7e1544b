#pragma once

// Whether some process waits for a lock of a file: the kernel lists each blocked request in
// /proc/locks ("N: -> FLOCK ..." or "N: -> OFDLCK ...", with the file's device:inode), so a
// test can wait for that state instead of for the clock. And a child process that holds a
// data-file lock, as the tool would, for as long as the test wants.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "store/data_file_lock.h"

inline bool SomeoneWaitsForLockOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  const std::string inode = ":" + std::to_string(st.st_ino) + " ";
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    if (line.find(" -> ") != std::string::npos && line.find(inode) != std::string::npos)
      return true;
  }
  return false;
}

// Waits until `done()` or someone waits for a lock of `path`; true when it was `done()`.
template <typename Done>
bool DoneBeforeAnyoneWaitsForLockOf(const std::string& path, Done done) {
  for (;;) {
    if (done()) return true;
    if (SomeoneWaitsForLockOf(path)) return false;
    usleep(1000);
  }
}

using LockMaker = std::function<std::unique_ptr<DataFileLock>()>;

// A child process that holds a lock until it is told to let go.
class HoldingProcess {
 public:
  explicit HoldingProcess(const LockMaker& make) {
    if (pipe(held_) != 0 || pipe(go_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      std::unique_ptr<DataFileLock> lock = make();
      char c = 'x';
      if (write(held_[1], &c, 1) != 1 || read(go_[0], &c, 1) != 1) _exit(1);
      _exit(0);
    }
    char c;
    if (pid_ < 0 || read(held_[0], &c, 1) != 1) pid_ = -1;
  }
  ~HoldingProcess() {
    LetGo();
    for (int fd : {held_[0], held_[1], go_[0], go_[1]})
      close(fd);
  }
  bool Holds() const { return pid_ > 0; }
  void LetGo() {
    if (pid_ <= 0) return;
    if (write(go_[1], "x", 1) == 1) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  int held_[2] = {-1, -1};
  int go_[2] = {-1, -1};
  pid_t pid_ = -1;
};
