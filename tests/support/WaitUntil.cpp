/*
 * Polls a condition against a monotonic deadline, and builds on that a wait that reads a thread's
 * kernel wait channel from /proc to see whether it sleeps in poll.
 */
#include "WaitUntil.h"

#include <chrono>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace kyvtest {

bool WaitUntil(const std::function<bool()>& condition, int64_t timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        // The condition is tested before the deadline, so it runs at least once even with a
        // timeout of 0.
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

pid_t CurrentThreadId() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

bool ThreadAsleepInPoll(pid_t tid, int64_t timeoutMs) {
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/wchan";
    return WaitUntil(
        [&] {
            std::ifstream in(path);
            std::string wchan;
            in >> wchan;
            return wchan.find("poll") != std::string::npos;
        },
        timeoutMs);
}

} // namespace kyvtest
