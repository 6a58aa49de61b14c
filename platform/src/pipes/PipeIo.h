#pragma once
// What the pipe module's parts share: deadlines, socket waits that stop events end, peer credentials, the
// client side of the hello exchange.

#include "platform/NamedPipeTypes.h"
#include "platform/PipeWire.h"
#include "platform/UniqueFd.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

class Waitable;

// The end of a call's time-out, fixed when the call starts, so that a call made of several waits keeps one
// bound. kInfinite has no end.
class Deadline {
public:
    explicit Deadline(uint32_t timeoutMs);
    // Milliseconds left, rounded up, for poll(): -1 without an end, 0 once passed.
    int RemainingMs() const;
    bool Passed() const;

private:
    bool infinite_ = true;
    std::chrono::steady_clock::time_point end_;
};

// Checks the stop events without waiting, lowest index first (acquiring the one that is signalled):
// kErrorOperationAborted when one is, kErrorInvalidParameter for a null entry or more than 64, else 0.
uint32_t CheckStopEvents(const std::vector<Waitable*>& stopEvents);

// Waits until fd is ready for events (an error or hang-up counts as ready: the next call reports it).
// 0 when ready; kErrorOperationAborted (a stop event, checked first), kErrorSemTimeout, kErrorInvalidParameter
// (a bad handle list), kErrorGenFailure (poll failed; logged).
uint32_t WaitForSocket(int fd, short events, const Deadline& deadline, const std::vector<Waitable*>& stopEvents);

// Sleeps until the deadline or at most sliceMs, ending early on a stop event: 0, kErrorOperationAborted,
// kErrorInvalidParameter.
uint32_t SleepWithStopEvents(int sliceMs, const std::vector<Waitable*>& stopEvents);

// Receives (MSG_DONTWAIT) into out for a short while, for an answer that is expected at once (the peer was just
// sent a request): an answer that comes within about 50 us is taken without this thread going to sleep and
// the peer's CPU having to wake it. Between tries the CPU goes to any other runnable thread (the peer may be
// waiting for this one). Only while this process may run on more than one CPU (on one, the peer runs only
// once this thread sleeps: no try at all) and while the deadline leaves the time. The result of the last
// recv: bytes, 0 at the end, or -1 with errno (EAGAIN: nothing came, the caller waits in poll).
ssize_t ReceiveExpected(int fd, void* out, size_t size, const Deadline& deadline);

struct PeerCredentials {
    uint32_t uid = kPipeNoPeer;
    uint32_t pid = kPipeNoPeer;
};

// The peer process of a connected Unix socket (SO_PEERCRED); kPipeNoPeer fields when it cannot be read.
PeerCredentials ReadPeerCredentials(int fd);

// Connects a non-blocking, close-on-exec stream socket to the socket file at path. An invalid fd on failure
// with *error: kErrorFileNotFound (no socket file, or no server behind it), kErrorAccessDenied (the file's
// mode or folder refuses us), kErrorPipeBusy (the server's queue is full), kErrorBadPathname, kErrorGenFailure.
UniqueFd ConnectPipeSocket(const std::string& path, uint32_t* error);

// Sends the request on a freshly connected socket and reads the acceptor's hello, both within deadline.
// 0 with *hello filled; kErrorFileNotFound when the server closed the socket without answering (it is going
// away), kErrorSemTimeout, kErrorOperationAborted, kErrorInvalidParameter, kErrorGenFailure (not a hello).
uint32_t ExchangeHello(int fd, const PipeRequest& request, const Deadline& deadline,
                       const std::vector<Waitable*>& stopEvents, PipeHello* hello);

// The error of a hello that refuses: busy, access denied and a wait's time-out as they are, anything else
// (a server of another make) kErrorGenFailure.
uint32_t HelloFailure(uint32_t result);

// Sends a few bytes on a non-blocking socket whose buffer has room for them (requests and hellos) without
// waiting. True when all went.
bool SendSmall(int fd, const uint8_t* data, size_t size);

// A socket address for path; false when the path does not fit sun_path.
bool MakeSocketAddress(const std::string& path, void* address, unsigned* length);

} // namespace platform
