#pragma once
// Blocking socket helpers that a wake-up flag can interrupt. Writes never raise SIGPIPE.
#include <string>

namespace kyvemu {

class SocketIo {
public:
    enum class Wait { kReady, kWoken, kTimedOut, kError };

    // Waits until fd is readable (or hung up), wakeFd is signalled, or timeoutMs passes (-1: no limit). With
    // urgent, an urgent (out-of-band) byte waiting also makes fd ready, and *urgent tells it.
    static Wait WaitReadable(int fd, int wakeFd, int timeoutMs, bool* urgent = nullptr);
    // Waits until wakeFd is signalled or timeoutMs passes; kWoken or kTimedOut.
    static Wait Sleep(int wakeFd, int timeoutMs);
    // Sends every byte; false when the peer is gone, wakeFd is signalled, or nothing moved for timeoutMs.
    static bool SendAll(int fd, const std::string& bytes, int wakeFd, int timeoutMs);
};

} // namespace kyvemu
