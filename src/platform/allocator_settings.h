#pragma once

// The allocator settings of a process that updates feeds: downloads and parses run on up to
// nine threads at once, and a feed of many megabytes passes through each update.

// Called first thing in main, before any thread starts. `arenas` is the most allocator arenas:
// fewer keep less memory, more let the update's threads allocate without waiting for each other.
void UseUpdateAllocatorSettings(int arenas = 2);
