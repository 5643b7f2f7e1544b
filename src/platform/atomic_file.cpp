#include "atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "paths.h"

namespace {

constexpr size_t kBufferSize = 64 * 1024;

// The process's umask, read without changing it (umask() itself would race other threads).
mode_t CurrentUmask() {
  mode_t mask = 022;
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof(line), status)) {
      if (std::strncmp(line, "Umask:", 6) == 0) {
        mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
        break;
      }
    }
    std::fclose(status);
  }
  return mask;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void SyncDirectory(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

AtomicFileWriter::AtomicFileWriter(const std::string& path, bool makeWritable, bool ownerOnly,
                                   FlushToDisk flush)
    : path_(path), flush_(flush) {
  // A short name of our own: the target's name may already be as long as a name can be.
  tempPath_ = DirectoryOf(path) + "/" + kTempFilePrefix + "XXXXXX";
  fd_ = mkstemp(tempPath_.data());
  if (fd_ < 0) return;
  fcntl(fd_, F_SETFD, FD_CLOEXEC);
  // Held until the file is renamed or removed: it tells a clean-up at start-up that a live
  // process is still writing this file.
  flock(fd_, LOCK_EX | LOCK_NB);
  mode_t mode = 0666 & ~CurrentUmask();
  struct stat st;
  if (stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
  if (makeWritable) mode |= S_IWUSR;
  if (ownerOnly) mode = S_IRUSR | S_IWUSR;
  if (fchmod(fd_, mode) != 0) failed_ = true;
  buffer_.reserve(kBufferSize);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (fd_ >= 0) {
    close(fd_);
    unlink(tempPath_.c_str());
  }
}

void AtomicFileWriter::Write(std::string_view bytes) {
  if (!Ok()) return;
  if (buffer_.size() + bytes.size() > kBufferSize) {
    Flush();
    if (bytes.size() >= kBufferSize) {
      if (Ok() && !WriteAll(fd_, bytes.data(), bytes.size())) failed_ = true;
      return;
    }
  }
  buffer_.append(bytes);
}

void AtomicFileWriter::Flush() {
  if (Ok() && !buffer_.empty() && !WriteAll(fd_, buffer_.data(), buffer_.size())) failed_ = true;
  buffer_.clear();
}

bool AtomicFileWriter::Commit() {
  Flush();
  if (!Ok()) return false;
  if (flush_ == FlushToDisk::kYes && fsync(fd_) != 0) failed_ = true;
  const int fd = fd_;
  fd_ = -1;
  // The rename happens while the lock is still held, so a clean-up never takes the finished
  // file for a stale one.
  if (failed_ || rename(tempPath_.c_str(), path_.c_str()) != 0) {
    unlink(tempPath_.c_str());
    failed_ = true;
  }
  close(fd);  // the bytes are already on disk (or left to the system)
  if (failed_) return false;
  if (flush_ == FlushToDisk::kYes) SyncDirectory(DirectoryOf(path_));
  return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, bool makeWritable,
                         FlushToDisk flush) {
  AtomicFileWriter writer(path, makeWritable, /*ownerOnly=*/false, flush);
  writer.Write(bytes);
  return writer.Commit();
}

int RemoveStaleTempFiles(const std::string& dir) {
  DIR* folder = opendir(dir.c_str());
  if (!folder) return 0;
  const size_t prefixLength = strlen(kTempFilePrefix);
  int removed = 0;
  while (const dirent* entry = readdir(folder)) {
    if (strncmp(entry->d_name, kTempFilePrefix, prefixLength) != 0) continue;
    const std::string path = dir + (dir.empty() || dir.back() == '/' ? "" : "/") + entry->d_name;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    struct stat st;
    // A writer holds its lock from just after creation to the rename; a file nobody holds is a
    // crash's leftover. A very young file may not be locked yet, so it is left for next time.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_mtime < time(nullptr) - 10 &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 && unlink(path.c_str()) == 0)
      ++removed;
    close(fd);
  }
  closedir(folder);
  return removed;
}
