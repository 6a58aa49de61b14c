#pragma once
// Polling wait shared by the status-manager and printer-event tests.
#include "../BidiCom/PrinterLinkFixture.h"

#include <chrono>
#include <functional>
#include <thread>

namespace quillontest {

// Waits up to timeoutMs for the condition, testing it every 10 ms.
inline bool WaitFor(const std::function<bool()>& condition, int64_t timeoutMs = 5000) {
    const auto start = std::chrono::steady_clock::now();
    while (!condition()) {
        if (ElapsedMs(start) > timeoutMs) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace quillontest
