#pragma once

// Giving the memory of bytes that will never be read again back to the system while the block
// that holds them stays allocated: the pages wholly inside the range are dropped (they read as
// zeros if touched later); the bytes before the first and after the last whole page stay.

// `begin` .. `end` lie inside one allocated block; nothing may read them afterwards.
void ReleasePages(char* begin, char* end);
