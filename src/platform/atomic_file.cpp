#include "atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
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

void SyncDirectory(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(const std::string& path, bool makeWritable) : path_(path) {
  // A short name of our own: the target's name may already be as long as a name can be.
  tempPath_ = DirectoryOf(path) + "/.gp-write-XXXXXX";
  fd_ = mkstemp(tempPath_.data());
  if (fd_ < 0) return;
  fcntl(fd_, F_SETFD, FD_CLOEXEC);
  mode_t mode = 0666 & ~CurrentUmask();
  struct stat st;
  if (stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
  if (makeWritable) mode |= S_IWUSR;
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
  if (fsync(fd_) != 0) failed_ = true;
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) failed_ = true;
  if (failed_ || rename(tempPath_.c_str(), path_.c_str()) != 0) {
    unlink(tempPath_.c_str());
    failed_ = true;
    return false;
  }
  SyncDirectory(DirectoryOf(path_));
  return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, bool makeWritable) {
  AtomicFileWriter writer(path, makeWritable);
  writer.Write(bytes);
  return writer.Commit();
}
