#include "platform/reader_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

ReaderLock::~ReaderLock() {
  if (fd_ >= 0) close(fd_);
}

bool ReaderLock::Acquire(const std::string& dir) {
  if (fd_ >= 0) return true;
  const std::string path = dir + kReaderLockFileName;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool IsReaderRunning(const std::string& dir) {
  const std::string path = dir + kReaderLockFileName;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0;
  close(fd);
  return held;
}
