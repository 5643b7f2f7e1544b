#pragma once

// The bytes of a written data file up to its items' end: data files end with an extension
// block after the items, so a cut at the very end would leave the items whole.

#include <string>

// The file's bytes as files written before the extension block were: up to the items' end.
inline std::string WithoutExtensions(const std::string& bytes) {
  const size_t end = bytes.rfind(std::string("\x1B") + "Gleanpost item extensions 1");
  return end == std::string::npos ? bytes : bytes.substr(0, end);
}

// The file's bytes up to `beforeItemsEnd` bytes before its last item ends.
inline std::string CutInsideTheItems(const std::string& bytes, size_t beforeItemsEnd) {
  const std::string items = WithoutExtensions(bytes);
  return items.substr(0, items.size() - beforeItemsEnd);
}
