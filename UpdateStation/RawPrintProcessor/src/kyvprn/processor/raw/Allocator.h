#pragma once
// The raw print processor's private heap: zero-filled blocks (or unfilled ones for a caller that writes every
// byte itself) from one heap of its own, created at the first allocation and kept until the process ends, with a
// count of the blocks alive. The same class owns the debug
// trace that the allocator and every processor class write to; the trace is off unless the DWORD "KASDRVK"
// under HKEY_LOCAL_MACHINE "Software\Kyvern Duvo Printer" (64-bit view) is non-zero, read once per process.
// Thread-safe: one recursive lock guards the heap and the counters; trace calls format into their own buffer.
#include "platform/WinFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kyvprn {
namespace processor {
namespace raw {

class Allocator {
public:
    // A zero-filled block of size bytes, or null (traced). The caller gives it back with dealloc.
    static void* alloc(size_t size);
    // The same, not zero-filled: for a block whose every byte the caller writes before it reads any.
    static void* allocUnfilled(size_t size);
    // Gives a block back; null does nothing. A block the heap refuses is traced and still counted as released.
    static void dealloc(void* block);

    // Formats a UTF-16 printf line (the suite's wide dialect) and writes it to the debug output when the trace
    // is on; a text longer than 2023 characters is cut. The switch is read at the first call.
    template <typename... Args> static void trace(const char16_t* format, const Args&... args) {
        if (!traceEnabled()) {
            return;
        }
        writeTrace(platform::WinFormatW(std::u16string(format), args...));
    }
    static bool traceEnabled();

    // For inspection: blocks alive, and releases that found the live count already at 0.
    static uint32_t liveCount();
    static uint32_t extraReleases();
    static bool heapCreated();

    // Test hook: forget the switch, so that the next trace reads it again.
    static void forgetTraceSwitchForTesting();

private:
    static void* allocate(size_t size, uint32_t flags);
    static void writeTrace(std::u16string line);
};

} // namespace raw
} // namespace processor
} // namespace kyvprn
