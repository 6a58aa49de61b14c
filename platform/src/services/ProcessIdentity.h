#pragma once
// A process told apart from a later one that reuses its pid: the pid with the start time the kernel keeps
// for it (/proc/<pid>/stat, clock ticks since boot).
#include <cstdint>
#include <sys/types.h>

namespace platform {
namespace services {

// The start time of a live process; 0 when there is none with that pid or it has ended (a zombie).
uint64_t ProcessStartTime(pid_t pid);

// True when the process with that pid is alive and started at startTime.
bool IsProcessAlive(pid_t pid, uint64_t startTime);

} // namespace services
} // namespace platform
