#include "WaitUntil.h"

#include <chrono>
#include <thread>

namespace kyvtest {

bool WaitUntil(const std::function<bool()>& condition, int64_t timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace kyvtest
