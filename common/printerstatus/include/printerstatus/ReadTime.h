#pragma once
// The time stamps of a status reading: a system file time and seconds since 1970.
#include <cstdint>

namespace printerstatus {

// 100 ns intervals between 1601-01-01 and 1970-01-01 (UTC).
constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ULL;

// The current system time as a file time (100 ns units since 1601-01-01 UTC). Thread-safe.
uint64_t CurrentFileTime();

// A file time as seconds since 1970 (0 for times before 1970).
int64_t FileTimeToUnixSeconds(uint64_t fileTime);

} // namespace printerstatus
