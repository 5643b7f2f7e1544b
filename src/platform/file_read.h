#pragma once

// Reading a file whole, with a bound, without exceptions: a folder where a file should be, a
// disk that fails mid-read, or a file far larger than it ever should be all give an answer.

#include <cstddef>
#include <cstdint>
#include <string>

enum class FileRead {
  kRead,      // `bytes` holds the whole file
  kMissing,   // there is no such file
  kTooLarge,  // the file is longer than the bound; nothing was read
  kFailed,    // not a regular file, not readable, or a read failed
};

FileRead ReadFileWhole(const std::string& path, std::string& bytes, size_t maxBytes = SIZE_MAX);
