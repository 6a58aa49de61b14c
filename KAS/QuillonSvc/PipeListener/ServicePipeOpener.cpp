/*
 * Opens the client end of a service pipe in a loop that ends with an open pipe or null. Each round
 * checks the stop event, tries to open, and on a busy or absent pipe waits for an instance before
 * trying again. Two separate counters bound the loop: one for waits that timed out, one for the
 * pauses after other wait failures. Neither is reset between rounds.
 */
#include "PipeListener/ServicePipeOpener.h"

#include "Logger/LogLevel.h"
#include "Utility/TextUtility.h"
#include "platform/NamedPipe.h"
#include "platform/PipeClient.h"
#include "platform/Waitable.h"
#include "platform/WinError.h"

#include <chrono>
#include <thread>
#include <vector>

namespace quillon {

namespace {

// True when the pause ran its course, false when stopEvent ended it. Without an event it is a
// plain sleep that nothing can cut short.
bool Pause(platform::Waitable* stopEvent, uint32_t ms) {
    if (stopEvent != nullptr) {
        return platform::WaitForOne(stopEvent, ms) != platform::kWaitObject0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return true;
}

} // namespace

std::unique_ptr<platform::PipeClient> OpenServicePipe(ILogger* logger, const char16_t* className,
                                                      const char16_t* method, const std::u16string& pipeName,
                                                      platform::Waitable* stopEvent) {
    const std::string name = utility::ToNarrowString(pipeName);
    std::vector<platform::Waitable*> stops;
    // A null event stays out of the list, so the pipe calls get an empty list rather than a null
    // entry.
    if (stopEvent != nullptr) {
        stops.push_back(stopEvent);
    }
    int attempts = 0;
    int busyTimeouts = 0;
    for (;;) {
        if (stopEvent != nullptr && stopEvent->IsSignalled()) {
            return nullptr;
        }
        uint32_t error = 0;
        std::unique_ptr<platform::PipeClient> pipe =
            platform::PipeClient::Open(name, platform::kPipeOpenTimeoutMs, &error, stops);
        if (pipe) {
            if (logger != nullptr) {
                logger->Log(u"[%s] [%s] [PIPE] [opened] {%s}", kLevelDebug, className, method);
            }
            return pipe;
        }
        // attempts counts finished pauses, so an absent pipe is given up at the open that follows
        // the 18th pause, after 18 x 500 ms = 9 s of pausing.
        if (error == platform::kErrorFileNotFound && attempts >= 18) {
            if (logger != nullptr) {
                logger->Log(u"[%s] [%s] [PIPE] [cannot open pipe code 1] {%s}", kLevelError, className, method);
            }
            return nullptr;
        }
        if (error != platform::kErrorPipeBusy && error != platform::kErrorFileNotFound) {
            if (logger != nullptr) {
                logger->Log(u"[%s] [%s] [PIPE] [cannot open pipe code 2] [%d] {%s}", kLevelError, className,
                            static_cast<int32_t>(error), method);
            }
            return nullptr;
        }
        // An instance came free, but another client may take it first, so the open is tried again
        // and may still find the pipe busy.
        if (platform::WaitNamedPipe(name, 3000, stops)) {
            continue;
        }
        // Read at once, before another call can replace the thread's last error.
        const uint32_t waitError = platform::GetLastError();
        if (waitError == platform::kErrorSemTimeout) {
            // Three time-outs are allowed; the fourth gives up, after 4 x 3000 ms of waiting.
            if (++busyTimeouts > 3) {
                if (logger != nullptr) {
                    logger->Log(u"[%s] [%s] [PIPE] [cannot open pipe code 4] [%d] {%s}", kLevelError, className,
                                static_cast<int32_t>(platform::kErrorSemTimeout), method);
                }
                return nullptr;
            }
            continue;
        }
        // kErrorBadPathname does not end the loop here even after 18 pauses; the not-found check
        // after the next open can.
        if (waitError != platform::kErrorBadPathname && attempts >= 18) {
            if (logger != nullptr) {
                logger->Log(u"[%s] [%s] [PIPE] [cannot open pipe code 3] [%d] {%s}", kLevelError, className,
                            static_cast<int32_t>(waitError), method);
            }
            return nullptr;
        }
        if (!Pause(stopEvent, 500)) {
            return nullptr;
        }
        ++attempts;
    }
}

} // namespace quillon
