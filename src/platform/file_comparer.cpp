/*
 * Keeps the file's read position in step with the pieces handed to Write, so each piece is
 * compared with the bytes right after the last match, and one difference settles the answer for
 * good.
 */
#include "file_comparer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kBlockSize = 64 * 1024;

}  // namespace

FileComparer::FileComparer(const std::string& path) {
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return;
  struct stat st;
  // Returning early leaves `differs_` true, so Write never reads from such a file.
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return;
  size_ = static_cast<uint64_t>(st.st_size);
  differs_ = false;
}

FileComparer::~FileComparer() {
  if (fd_ >= 0) close(fd_);
}

void FileComparer::Write(std::string_view bytes) {
  if (differs_) return;
  // `compared_` never passes `size_`, so the subtraction cannot wrap: with 8 of 10 bytes matched,
  // a 3-byte piece differs without a read.
  if (bytes.size() > size_ - compared_) {
    differs_ = true;
    return;
  }
  if (!buffer_) buffer_ = std::make_unique<char[]>(kBlockSize);
  while (!bytes.empty()) {
    const size_t want = std::min(bytes.size(), kBlockSize);
    const ssize_t got = read(fd_, buffer_.get(), want);
    if (got < 0 && errno == EINTR) continue;
    // A file that shrank meanwhile, or a failing disk, is no match.
    if (got <= 0 || std::memcmp(buffer_.get(), bytes.data(), static_cast<size_t>(got)) != 0) {
      differs_ = true;
      return;
    }
    compared_ += static_cast<uint64_t>(got);
    bytes.remove_prefix(static_cast<size_t>(got));
  }
}
