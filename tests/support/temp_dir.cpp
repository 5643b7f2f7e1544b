/*
 * Gives tests a scratch folder that lives as long as its object, and reads, writes and lists whole
 * files. The constructor makes the folder or throws; the destructor deletes the tree and ignores
 * errors, since it must not throw. The free functions share no state with the class.
 */
#include "temp_dir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // mkdtemp replaces the six X's in place, so `pattern` must be a writable string and afterwards
  // holds the real name.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/gleanpost-test-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern + "/";
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Make read-only leftovers removable again before removing them.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> FilesStartingWith(const std::string& prefix) {
  std::vector<std::string> found;
  const std::filesystem::path dir = std::filesystem::path(prefix).parent_path();
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ignored)) {
    const std::string path = entry.path().string();
    // Whole paths are compared: "/t/a/mode-" lists "/t/a" and keeps "/t/a/mode-x".
    if (path.compare(0, prefix.size(), prefix) == 0) found.push_back(path);
  }
  std::sort(found.begin(), found.end());
  return found;
}
