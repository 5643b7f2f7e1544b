/*
 * Keeps one in-memory file per process and rewrites it for each input.
 */
#include "fuzz_input.h"

#include <cstdio>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

const std::string& InputFile(const std::string& bytes) {
  static const int fd = memfd_create("gleanpost-fuzz-input", MFD_CLOEXEC);
  static const std::string path = "/proc/self/fd/" + std::to_string(fd);
  // Emptied first, since a shorter input would otherwise keep the last one's tail.
  if (fd < 0 || ftruncate(fd, 0) != 0 ||
      pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    std::perror("fuzz input file");
    std::abort();  // a harness fault, not a finding: stop loudly
  }
  return path;
}
