/*
 * Checks type and size on the open descriptor, so both belong to the very file that is then read,
 * and reads in blocks until the end.
 */
#include "platform/file_read.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileRead ReadFileWhole(const std::string& path, std::string& bytes, size_t maxBytes) {
  bytes.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? FileRead::kMissing : FileRead::kFailed;
  struct stat st {};
  FileRead outcome = FileRead::kRead;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    outcome = FileRead::kFailed;
  } else if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    outcome = FileRead::kTooLarge;
  } else {
    // The size only saves reallocations; the loop trusts read() alone for the end, so a file that
    // shrinks or grows meanwhile is still read correctly.
    bytes.reserve(static_cast<size_t>(st.st_size));
    char block[65536];
    for (;;) {
      const ssize_t n = read(fd, block, sizeof block);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        outcome = FileRead::kFailed;
        break;
      }
      if (n == 0) break;
      // A file that grows while it is read is held to the bound too.
      if (bytes.size() + static_cast<size_t>(n) > maxBytes) {
        outcome = FileRead::kTooLarge;
        break;
      }
      bytes.append(block, static_cast<size_t>(n));
    }
  }
  close(fd);
  // Drops a partly read file, so the caller gets bytes only with kRead.
  if (outcome != FileRead::kRead) bytes.clear();
  return outcome;
}
