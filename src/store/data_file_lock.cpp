#include "data_file_lock.h"

#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/paths.h"
#include "store/data_file_name.h"

namespace {

std::recursive_mutex& ProcessLock() {
  static std::recursive_mutex mutex;
  return mutex;
}

// Touched only by the thread that holds ProcessLock().
int g_depth = 0;
int g_lockFd = -1;

int OpenLockFile(const std::string& dataFilePath, DataFileLock::Purpose purpose) {
  const std::string dir = DirectoryOf(dataFilePath);
  const std::string path = dir + "/.lock";
  const int create = purpose == DataFileLock::kWrite ? O_CREAT : 0;
  int fd = open(path.c_str(), O_RDWR | create | O_CLOEXEC, 0666);
  // A data folder removed while the program runs is made again by the next write.
  if (fd < 0 && errno == ENOENT && create && MakeDataFolderOf(dataFilePath))
    fd = open(path.c_str(), O_RDWR | create | O_CLOEXEC, 0666);
  // A read-only folder: lock the file if it is there; nothing can be written anyway.
  if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return fd;
}

}  // namespace

DataFileLock::DataFileLock(const std::string& dataFilePath, Purpose purpose) {
  ProcessLock().lock();
  if (g_depth++ > 0) return;
  g_lockFd = OpenLockFile(dataFilePath, purpose);
  if (g_lockFd >= 0) {
    while (flock(g_lockFd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
}

DataFileLock::~DataFileLock() {
  if (--g_depth == 0 && g_lockFd >= 0) {
    flock(g_lockFd, LOCK_UN);
    close(g_lockFd);
    g_lockFd = -1;
  }
  ProcessLock().unlock();
}
