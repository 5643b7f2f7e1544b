#pragma once

// Helpers shared by the fuzz targets.

#include <cstddef>
#include <cstdint>
#include <string>

// The input as text, NULs and all.
inline std::string InputText(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// A file that holds only memory, for readers that take a path: each call replaces its contents
// with `bytes` and returns a path that opens it (/proc/self/fd/N). One per process, reused.
const std::string& InputFile(const std::string& bytes);
