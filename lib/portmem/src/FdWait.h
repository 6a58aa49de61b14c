#pragma once
// Waiting on one descriptor within a call's bounds, and the error codes of the printer link's system calls.
#include "ITransport.h"

#include <cstdint>

namespace portmem {

// Waits until fd is ready for events (POLLIN/POLLOUT; hang-up and errors count as ready, the next read or
// write reports them), the wait's deadline passes (TimedOut), or one of its handles is signalled (Stopped).
// capMs >= 0 shortens the wait (then TimedOut may come before the deadline). *revents gets poll()'s result.
IoResult WaitForFd(int fd, short events, const WaitContext& wait, int capMs, short* revents, uint32_t* error);

// The platform error code for an errno value of a socket or device call.
uint32_t ErrorFromErrno(int errnoValue);

} // namespace portmem
