#pragma once
// Giving memory the program has freed back to the system. The C library keeps
// what a thread frees in that thread's arena, for its own next allocations,
// and the page's SQL runs on whichever thread is free: what SQLite sorted a
// long read with stays resident in one arena after another, a read at a time,
// unless it is given back.
#include <malloc.h>

namespace lib {

inline void return_freed_memory() { ::malloc_trim(0); }

}  // namespace lib
