#pragma once
#include <cstdint>

namespace utility {

// 100-nanosecond units between 1 January 1601 and 1 January 1970 (UTC).
constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ULL;

// The current system time as a file time: 100-nanosecond units since 1 January 1601 (UTC).
uint64_t GetCurrentFileTime();

} // namespace utility
