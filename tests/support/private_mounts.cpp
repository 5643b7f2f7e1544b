/*
 * Moves the test program into its own mount namespace by running it again under the unshare tool.
 * An environment variable carries the outcome into the second run: unset means not tried yet, 1
 * means inside the namespace, 0 means none could be had. SmallDisk mounts only when it reads 1.
 */
#include "support/private_mounts.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr const char* kMarker = "GP_PRIVATE_MOUNTS";

// The kernel ends each argument with a zero byte, so empty arguments survive as empty words.
std::vector<std::string> CommandLine() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> words;
  for (size_t start = 0; start < all.size();) {
    const size_t end = all.find('\0', start);
    words.push_back(all.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return words;
}

std::string OwnExecutable() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

}  // namespace

bool EnterPrivateMounts() {
  if (std::getenv(kMarker)) return PrivateMountsAvailable();
  // A trial run, because execvp replaces this process: if unshare then failed, no program would be
  // left to run the tests.
  if (std::system("unshare --map-root-user --mount true >/dev/null 2>&1") != 0) {
    setenv(kMarker, "0", 1);
    return false;
  }
  setenv(kMarker, "1", 1);
  std::vector<std::string> words = {
      "unshare", "--map-root-user", "--mount", "--propagation", "private", "--", OwnExecutable()};
  const std::vector<std::string> own = CommandLine();
  // Skips the program's own name, since OwnExecutable already stands in its place.
  words.insert(words.end(), own.begin() + (own.empty() ? 0 : 1), own.end());
  std::vector<char*> argv;
  // The pointers lead into words, which must stay unchanged until execvp.
  for (std::string& word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  execvp("unshare", argv.data());
  setenv(kMarker, "0", 1);  // could not be run again: run as we are
  return false;
}

bool PrivateMountsAvailable() {
  const char* marker = std::getenv(kMarker);
  return marker && std::strcmp(marker, "1") == 0;
}

SmallDisk::SmallDisk(const std::string& dir, size_t bytes) : dir_(dir) {
  if (!PrivateMountsAvailable()) return;
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  mounted_ = mount("tmpfs", dir_.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  // MNT_DETACH takes the mount away even while a file on it is still open.
  if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
}

void SmallDisk::Fill() {
  const int fd = open((dir_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string block(4096, 'f');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  // The last few bytes of a page too.
  while (write(fd, "f", 1) > 0) {
  }
  close(fd);
}

bool SmallDisk::MakeReadOnly() {
  // A remount changes the flags in place, so files already written stay readable.
  return mounted_ && mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}
