#include "data_file_lock.h"

#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/paths.h"
#include "store/data_file_name.h"

namespace {

struct Holder {
  std::thread::id owner;
  int depth = 0;
};

// What this process holds in one data folder.
struct Folder {
  int fd = -1;            // ".lock", open while anything of the folder is held
  bool writable = false;  // fd is open for writing, as an exclusive record lock needs
  bool opening = false;   // a thread is opening fd and taking its flock
  int users = 0;          // outermost locks held, over all threads
  int waiting = 0;        // threads waiting for something of the folder
  std::thread::id folderOwner;
  int folderDepth = 0;
  std::map<uint64_t, Holder> files;  // by byte of ".lock"
};

struct Table {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<std::string, Folder> folders;
};

Table& Locks() {
  static Table table;
  return table;
}

// The file's byte of ".lock": a hash of its name, never 0, well within any file offset.
uint64_t ByteOf(const std::string& dataFilePath) {
  const size_t slash = dataFilePath.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (size_t i = start; i < dataFilePath.size(); ++i) {
    hash ^= static_cast<unsigned char>(dataFilePath[i]);
    hash *= 1099511628211ull;
  }
  return 1 + hash % ((uint64_t{1} << 40) - 1);
}

int OpenLockFile(const std::string& dataFilePath, DataFileLock::Purpose purpose, bool& writable) {
  const std::string path = DirectoryOf(dataFilePath) + "/.lock";
  const int create = purpose == DataFileLock::kWrite ? O_CREAT : 0;
  int fd = open(path.c_str(), O_RDWR | create | O_CLOEXEC, 0666);
  // A data folder removed while the program runs is made again by the next write.
  if (fd < 0 && errno == ENOENT && create && MakeDataFolderOf(dataFilePath))
    fd = open(path.c_str(), O_RDWR | create | O_CLOEXEC, 0666);
  writable = fd >= 0;
  // A read-only folder: lock the file if it is there; nothing can be written anyway.
  if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return fd;
}

void Flock(int fd, int operation) {
  while (flock(fd, operation) != 0 && errno == EINTR) {
  }
}

// An open-file-description lock of one byte: held by the description, not the process, so that
// the process's other locks of the same description (other bytes) stay apart.
void RecordLock(int fd, uint64_t byte, short type) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(byte);
  range.l_len = 1;
  while (fcntl(fd, type == F_UNLCK ? F_OFD_SETLK : F_OFD_SETLKW, &range) != 0 && errno == EINTR) {
  }
}

// Opens the folder's ".lock" and takes its flock (`operation`) with the table's mutex let go
// meanwhile, as the flock may wait for another process; threads of the folder wait on
// `opening` until the description is there.
void OpenFolderLock(Table& table, std::unique_lock<std::mutex>& lock, Folder& folder,
                    const std::string& dataFilePath, DataFileLock::Purpose purpose, int operation) {
  folder.opening = true;
  lock.unlock();
  bool writable = false;
  const int fd = OpenLockFile(dataFilePath, purpose, writable);
  if (fd >= 0) Flock(fd, operation);
  lock.lock();
  folder.fd = fd;
  folder.writable = writable;
  folder.opening = false;
  table.changed.notify_all();
}

// One outermost lock of the folder ends: the last closes ".lock", which lets go of its flock.
void LetGo(Table& table, const std::string& dir, Folder& folder) {
  if (--folder.users == 0) {
    if (folder.fd >= 0) close(folder.fd);
    folder.fd = -1;
    folder.writable = false;
    if (folder.waiting == 0) table.folders.erase(dir);
  }
  table.changed.notify_all();
}

}  // namespace

DataFileLock::DataFileLock(const std::string& dataFilePath, Purpose purpose)
    : dir_(DirectoryOf(dataFilePath)), byte_(ByteOf(dataFilePath)) {
  Table& table = Locks();
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock<std::mutex> lock(table.mutex);
  Folder& folder = table.folders[dir_];
  if (folder.folderOwner == self) {
    ++folder.folderDepth;
    kind_ = kInFolder;
    return;
  }
  const auto held = folder.files.find(byte_);
  if (held != folder.files.end() && held->second.owner == self) {
    ++held->second.depth;
    kind_ = kAgain;
    return;
  }
  ++folder.waiting;
  table.changed.wait(lock, [&] {
    return !folder.opening && folder.folderDepth == 0 && folder.files.count(byte_) == 0;
  });
  --folder.waiting;
  folder.files[byte_] = Holder{self, 1};
  ++folder.users;
  kind_ = kFile;
  // A read alone makes no lock file; the first write that comes while it is held does.
  if (folder.fd < 0 && (folder.users == 1 || purpose == kWrite))
    OpenFolderLock(table, lock, folder, dataFilePath, purpose, LOCK_SH);
  const int fd = folder.fd;
  const bool writable = folder.writable;
  lock.unlock();
  // The description stays open while this lock is one of its users.
  if (fd >= 0) {
    RecordLock(fd, byte_, writable ? F_WRLCK : F_RDLCK);
    recorded_ = true;
  }
}

DataFileLock::DataFileLock(const std::string& dataFilePath, WholeFolder)
    : dir_(DirectoryOf(dataFilePath)) {
  Table& table = Locks();
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock<std::mutex> lock(table.mutex);
  Folder& folder = table.folders[dir_];
  if (folder.folderOwner == self) {
    ++folder.folderDepth;
    kind_ = kInFolder;
    return;
  }
  ++folder.waiting;
  table.changed.wait(lock, [&] { return !folder.opening && folder.users == 0; });
  --folder.waiting;
  folder.folderOwner = self;
  folder.folderDepth = 1;
  ++folder.users;
  kind_ = kFolder;
  OpenFolderLock(table, lock, folder, dataFilePath, kWrite, LOCK_EX);
}

DataFileLock::~DataFileLock() {
  Table& table = Locks();
  std::lock_guard<std::mutex> lock(table.mutex);
  Folder& folder = table.folders[dir_];
  switch (kind_) {
    case kInFolder:
      --folder.folderDepth;
      return;
    case kAgain:
      --folder.files[byte_].depth;
      return;
    case kFile:
      if (recorded_ && folder.fd >= 0) RecordLock(folder.fd, byte_, F_UNLCK);
      folder.files.erase(byte_);
      break;
    case kFolder:
      folder.folderOwner = std::thread::id();
      folder.folderDepth = 0;
      break;
  }
  LetGo(table, dir_, folder);
}
