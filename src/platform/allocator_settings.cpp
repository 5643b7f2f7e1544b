#include "allocator_settings.h"

#include <malloc.h>

void UseUpdateAllocatorSettings() {
  // With an arena per thread each keeps the peak of what its thread parsed, and the freed
  // memory of one batch is rarely reused by the next: the process grows by tens of megabytes
  // during an update (measured by update_bench and ui_update_bench).
  mallopt(M_ARENA_MAX, 2);
  // A fixed threshold: the bodies and texts of large feeds are mapped on their own and given
  // back when freed. Left to itself glibc raises the threshold after the first large free, and
  // later large feeds stay in the heap after they are gone.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
}
