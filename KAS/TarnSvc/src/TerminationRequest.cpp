/*
 * Turns SIGINT, SIGTERM, SIGQUIT or a call of Request into one lasting flag and wakes the thread
 * blocked in Wait. The flag is set before a byte goes into a pipe, so a waiter that wakes finds it
 * set. Install must come before Wait, which otherwise returns at once.
 */
#include "TerminationRequest.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace Tarn {

namespace {

std::atomic<bool> g_requested{false};
int g_wakeRead = -1;
int g_wakeWrite = -1;

void Wake() {
    const char byte = 1;
    // Non-blocking: a full pipe already holds a wake-up.
    (void)!::write(g_wakeWrite, &byte, 1);
}

// write may change errno, which the interrupted code could be about to read.
extern "C" void OnTerminationSignal(int) {
    const int saved = errno;
    g_requested.store(true);
    Wake();
    errno = saved;
}

} // namespace

bool TerminationRequest::Install() {
    // One attempt per process: after a failed pipe2 later calls return false too.
    static std::once_flag once;
    static bool installed = false;
    std::call_once(once, [] {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
            return;
        }
        // Both ends are stored before the handlers are registered, so a signal finds a valid pipe.
        g_wakeRead = ends[0];
        g_wakeWrite = ends[1];
        struct sigaction action {};
        action.sa_handler = OnTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &action, nullptr);
        ::sigaction(SIGTERM, &action, nullptr);
        ::sigaction(SIGQUIT, &action, nullptr);
        ::signal(SIGPIPE, SIG_IGN);
        installed = true;
    });
    return installed;
}

void TerminationRequest::Request() {
    g_requested.store(true);
    if (g_wakeWrite >= 0) {
        Wake();
    }
}

bool TerminationRequest::IsRequested() {
    return g_requested.load();
}

void TerminationRequest::Wait() {
    while (!g_requested.load()) {
        if (g_wakeRead < 0) {
            return; // never installed: nothing could wake this wait
        }
        pollfd fd{g_wakeRead, POLLIN, 0};
        // SA_RESTART does not restart poll; EINTR leads back to the flag.
        if (::poll(&fd, 1, -1) < 0 && errno != EINTR) {
            return;
        }
    }
}

} // namespace Tarn
