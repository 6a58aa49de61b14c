/*
 * Opens a client connection to a named pipe that may be absent or busy for a while. Each round
 * tries to open, then waits for a free instance, and pauses before the next round if that wait
 * fails for a reason other than a time-out. Separate counters limit the rounds on an absent pipe
 * and the time-outs on a busy one, and stop events end the work early. A pipe that opens is
 * switched to message mode before the caller gets it.
 */
#include "CentrePipeConnector.h"

#include "../../Include/PrintLog.h"

#include "platform/NamedPipe.h"
#include "platform/Waitable.h"
#include "platform/WinError.h"

#include <chrono>
#include <thread>

namespace Tarn {

namespace {

constexpr uint32_t kPipeWaitMs = 3000;
constexpr uint32_t kRetrySleepMs = 250;
// Attempts on an absent pipe before giving up, and busy waits that may time out.
constexpr int kMaxNotFoundRetries = 9;
// The fourth time-out gives up, so a pipe that stays busy costs up to 4 x 3000 = 12000 ms in these
// waits, besides the time spent in Open.
constexpr int kMaxBusyTimeouts = 4;

// Sleeps, or returns false at once when a stop event is signalled.
bool SleepUnlessStopped(uint32_t milliseconds, const std::vector<platform::Waitable*>& stopEvents) {
    // With stop events the wait on them serves as the sleep: a time-out means the full pause has
    // passed, and another result counts as a stop.
    if (stopEvents.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return true;
    }
    return platform::WaitForAny(stopEvents, milliseconds) == platform::kWaitTimeout;
}

bool Stopped(const std::vector<platform::Waitable*>& stopEvents) {
    for (platform::Waitable* event : stopEvents) {
        if (event != nullptr && event->IsSignalled()) {
            return true;
        }
    }
    return false;
}

} // namespace

// Returns nullptr unless outcome is Opened. A failure carries a code from 1 to 4 with the system
// error behind it, matching the code in the log line; after a stop, or when the read mode cannot
// be set, it stays at its default. The failure pointer may be null.
std::unique_ptr<platform::PipeClient> OpenCentrePipe(const std::string& pipeName, const std::u16string& logPrefix,
                                                     CentrePipeOpen* outcome,
                                                     const std::vector<platform::Waitable*>& stopEvents,
                                                     CentrePipeFailure* failure, const CentrePipePause& pause) {
    *outcome = CentrePipeOpen::NotOpened;
    CentrePipeFailure unused;
    CentrePipeFailure& failed = failure != nullptr ? *failure : unused;
    failed = CentrePipeFailure();
    int notFound = 0;
    int busyTimeouts = 0;
    std::unique_ptr<platform::PipeClient> client;
    while (!client) {
        if (Stopped(stopEvents)) {
            return nullptr;
        }
        uint32_t error = platform::kErrorSuccess;
        client = platform::PipeClient::Open(pipeName, platform::kPipeOpenTimeoutMs, &error, stopEvents);
        if (client) {
            break;
        }
        if (error == platform::kErrorFileNotFound) {
            // notFound grows by one with each pause, so an absent pipe is tried ten times with
            // nine pauses between, 9 x 250 = 2250 ms in all, before code 1 is given.
            if (notFound >= kMaxNotFoundRetries) {
                PrintLog(kLogDebug, u"[ThreadID: %d] %s [PIPE] [cannot open pipe code 1]", CurrentThreadId(),
                         logPrefix);
                failed = {1, error};
                return nullptr;
            }
        } else if (error != platform::kErrorPipeBusy) {
            PrintLog(kLogDebug, u"[ThreadID: %d] %s [PIPE] [cannot open pipe code 2] [%d]", CurrentThreadId(),
                     logPrefix, static_cast<int>(error));
            failed = {2, error};
            return nullptr;
        }
        // True means an instance may be free, but another client can take it first, so the loop
        // opens again and counts nothing.
        if (platform::WaitNamedPipe(pipeName, kPipeWaitMs, stopEvents)) {
            continue;
        }
        const uint32_t waitError = platform::GetLastError();
        if (waitError == platform::kErrorSemTimeout) {
            if (++busyTimeouts >= kMaxBusyTimeouts) {
                PrintLog(kLogDebug, u"[ThreadID: %d] %s [PIPE] [cannot open pipe code 4] [%d]", CurrentThreadId(),
                         logPrefix, static_cast<int>(waitError));
                failed = {4, waitError};
                return nullptr;
            }
            continue;
        }
        // An aborted wait is treated like a stop and leaves no failure code.
        if (waitError == platform::kErrorOperationAborted) {
            return nullptr;
        }
        // Reached with the limit used up only when Open has just reported a busy pipe, since an
        // absent one has already returned with code 1. A bad path name does not end the loop here.
        if (waitError != platform::kErrorBadPathname && notFound >= kMaxNotFoundRetries) {
            PrintLog(kLogDebug, u"[ThreadID: %d] %s [PIPE] [cannot open pipe code 3] [%d]", CurrentThreadId(),
                     logPrefix, static_cast<int>(waitError));
            failed = {3, waitError};
            return nullptr;
        }
        // A pause given by the caller replaces the sleep, and then it alone decides, by returning
        // false, whether to stop during it.
        if (!(pause ? pause(kRetrySleepMs) : SleepUnlessStopped(kRetrySleepMs, stopEvents))) {
            return nullptr;
        }
        ++notFound;
    }
    PrintLog(kLogDebug, u"[ThreadID: %d] %s [PIPE] [opened]", CurrentThreadId(), logPrefix);
    // In message mode a read ends at the end of a message, so two records cannot run together in
    // one read. On a failure the pipe closes when client goes out of scope.
    if (!client->SetReadMode(platform::PipeReadMode::Message)) {
        *outcome = CentrePipeOpen::ModeFailed;
        return nullptr;
    }
    *outcome = CentrePipeOpen::Opened;
    return client;
}

} // namespace Tarn
