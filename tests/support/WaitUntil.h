#pragma once
// The polling wait of the tests: what a test waits for is a condition it can test (a file, a log line, a
// recorded message), never a fixed sleep.
#include <cstdint>
#include <functional>
#include <sys/types.h>

namespace kyvtest {

// Tests condition every 5 ms until it holds or timeoutMs has passed. True when it held.
bool WaitUntil(const std::function<bool()>& condition, int64_t timeoutMs);

// The calling thread's kernel id, for ThreadAsleepInPoll.
pid_t CurrentThreadId();

// Waits until the thread tid of this process sleeps in poll (what a wait on a descriptor or an event blocks
// in): true when it did within timeoutMs.
bool ThreadAsleepInPoll(pid_t tid, int64_t timeoutMs = 10000);

} // namespace kyvtest
