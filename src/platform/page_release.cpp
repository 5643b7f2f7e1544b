#include "page_release.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

void ReleasePages(char* begin, char* end) {
  static const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + page - 1) & ~(page - 1);
  const uintptr_t last = reinterpret_cast<uintptr_t>(end) & ~(page - 1);
  if (last <= first) return;
  // Failing only costs the memory: the bytes are not needed either way.
  madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}
