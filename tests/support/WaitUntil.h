#pragma once
// The polling wait of the tests: what a test waits for is a condition it can test (a file, a log line, a
// recorded message), never a fixed sleep.
#include <cstdint>
#include <functional>

namespace kyvtest {

// Tests condition every 5 ms until it holds or timeoutMs has passed. True when it held.
bool WaitUntil(const std::function<bool()>& condition, int64_t timeoutMs);

} // namespace kyvtest
