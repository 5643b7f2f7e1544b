#include "platform/reader_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace {

// The name the reader's process has (the first 15 bytes of its program's file name).
constexpr const char* kReaderProgram = "gleanpost";

// Whether process `pid` has the file (device, inode) open.
bool HasOpen(pid_t pid, const struct stat& file) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(fds.c_str());
  if (!dir) return false;
  bool found = false;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    struct stat st {};
    if (stat((fds + "/" + entry->d_name).c_str(), &st) == 0 && st.st_dev == file.st_dev &&
        st.st_ino == file.st_ino) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

ReaderLock::~ReaderLock() {
  if (fd_ < 0) return;
  // What a later start reads must not name a process that is gone.
  if (marked_) {
    [[maybe_unused]] const int emptied = ftruncate(fd_, 0);
  }
  close(fd_);
}

ReaderLockState ReaderLock::TryAcquire(const std::string& dir) {
  if (fd_ >= 0) return ReaderLockState::kTaken;
  const std::string path = dir + kReaderLockFileName;
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  // A read-only folder: its lock file, if it has one, can still be locked.
  if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ReaderLockState::kUnwritable;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return ReaderLockState::kHeld;
  }
  fd_ = fd;
  return ReaderLockState::kTaken;
}

void ReaderLock::MarkAsReader() {
  if (fd_ < 0) return;
  const std::string text = std::to_string(getpid()) + "\n";
  marked_ = ftruncate(fd_, 0) == 0 &&
            pwrite(fd_, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

bool IsReaderRunning(const std::string& dir) {
  const std::string path = dir + kReaderLockFileName;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0;
  close(fd);
  return held;
}

pid_t LockHoldingReader(const std::string& dir) {
  const std::string path = dir + kReaderLockFileName;
  if (!IsReaderRunning(dir)) return 0;
  std::ifstream file(path);
  long pid = 0;
  if (!(file >> pid) || pid <= 0) return 0;
  // The id may be left from a reader that has ended since: it counts only when that process
  // is a reader and holds this very file open.
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  if (!std::getline(comm, name) || name != kReaderProgram) return 0;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !HasOpen(static_cast<pid_t>(pid), st)) return 0;
  return static_cast<pid_t>(pid);
}
