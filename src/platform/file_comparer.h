#pragma once

// Tells whether bytes handed over piece by piece are exactly those of a file, reading the file
// along with them: neither is ever held whole, and the reading stops at the first difference.
// A writer can so leave a file alone that already holds what it would write.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class FileComparer {
 public:
  // Opens the file; a missing, unreadable or irregular one differs from everything.
  explicit FileComparer(const std::string& path);
  ~FileComparer();
  FileComparer(const FileComparer&) = delete;
  FileComparer& operator=(const FileComparer&) = delete;

  // False once a difference has been found (or the file could not be read): more bytes
  // cannot make them the same.
  bool Ok() const { return !differs_; }
  // The next bytes.
  void Write(std::string_view bytes);
  // Every byte handed over matched the file, and the file holds no more.
  bool Same() const { return !differs_ && compared_ == size_; }

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
  uint64_t compared_ = 0;
  bool differs_ = true;
  std::unique_ptr<char[]> buffer_;
};
