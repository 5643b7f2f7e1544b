#include "allocator_settings.h"

#include <malloc.h>

#include <cstdlib>

void UseUpdateAllocatorSettings(int arenas) {
  // What the user set for glibc's allocator in its environment stands.
  // With an arena per thread each keeps the peak of what its thread parsed, and the freed
  // memory of one batch is rarely reused by the next: the process grows by tens of megabytes
  // during an update (measured by update_bench and ui_update_bench).
  if (!std::getenv("MALLOC_ARENA_MAX")) mallopt(M_ARENA_MAX, arenas);
  // A fixed threshold: the bodies and texts of large feeds are mapped on their own and given
  // back when freed. Left to itself glibc raises the threshold after the first large free, and
  // later large feeds stay in the heap after they are gone.
  if (!std::getenv("MALLOC_MMAP_THRESHOLD_")) mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}
