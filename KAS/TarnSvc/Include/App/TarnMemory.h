#pragma once
// Giving memory back after large requests. The C library keeps freed blocks below its mapping threshold (and
// the tops of its arenas) for reuse, so after a request of many megabytes the process would stay that large;
// ReleaseFreeMemory returns the free pages of every arena to the system.
#include <cstddef>

namespace Tarn {

// A request or answer buffer at least this large is given back once its request is over.
constexpr size_t kLargeBufferBytes = 1024 * 1024;

// Has the C library hand out every block of kLargeBufferBytes or more as a mapping of its own, given back
// when it is freed. Without this the library raises its threshold after the first large block is freed, and
// blocks up to 32 MiB then come from the heap, which it keeps. Call once at program start.
void LimitRetainedMemory();

// Returns the free memory of the process's heap arenas to the system. Thread-safe; takes a few milliseconds
// for a large heap, so call it only after large buffers went.
void ReleaseFreeMemory();

} // namespace Tarn
