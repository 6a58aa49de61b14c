/*
 * Turns one poll on a descriptor and the call's stop handles into an IoResult with a platform
 * error code. WaitForFd sets *error on every outcome but Ok. When the poll itself fails,
 * ErrorFromErrno supplies the code, folding several errno values into one.
 */
#include "FdWait.h"

#include "platform/Waitable.h"
#include "platform/WinError.h"

#include <cerrno>
#include <poll.h>

namespace portmem {

IoResult WaitForFd(int fd, short events, const WaitContext& wait, int capMs, short* revents, uint32_t* error) {
    pollfd pfd{};
    pfd.fd = fd;
    pfd.events = events;
    const int timeout = capMs >= 0 ? wait.RemainingMs(capMs) : wait.RemainingMs();
    const int result = platform::PollWithHandles(&pfd, 1, wait.Handles(), timeout);
    if (revents != nullptr) {
        *revents = pfd.revents;
    }
    // A result from zero up means a stop handle ended the wait, so the switch below sees only
    // negative results.
    if (result >= 0) {
        *error = platform::kErrorOperationAborted;
        return IoResult::Stopped;
    }
    switch (result) {
    case platform::kPollFdReady:
        return IoResult::Ok;
    case platform::kPollTimeout:
        *error = platform::kErrorTimeout;
        return IoResult::TimedOut;
    default:
        *error = ErrorFromErrno(errno);
        return IoResult::Failed;
    }
}

uint32_t ErrorFromErrno(int errnoValue) {
    switch (errnoValue) {
    case ECONNREFUSED:
        return platform::kErrorConnectionRefused;
    case ETIMEDOUT:
        return platform::kErrorTimeout;
    case ECONNRESET:
    case EPIPE:
    case ENOTCONN:
    case ECONNABORTED:
    // A device that fails or vanishes gets the code of a dropped connection: EIO and ECONNRESET
    // look alike to the caller.
    case EIO:
    case ENODEV:
    case ENXIO:
        return platform::kErrorNetnameDeleted;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case EADDRNOTAVAIL:
        return platform::kErrorBadNetName;
    case ENOENT:
        return platform::kErrorFileNotFound;
    case EACCES:
    case EPERM:
        return platform::kErrorAccessDenied;
    case ENOMEM:
    case ENOBUFS:
        return platform::kErrorNotEnoughMemory;
    case EMFILE:
    case ENFILE:
        return platform::kErrorNoSystemResources;
    case EINVAL:
        return platform::kErrorInvalidParameter;
    default:
        return platform::kErrorGenFailure;
    }
}

} // namespace portmem
