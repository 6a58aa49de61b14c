/*
 * Gives pipe code its socket steps: deadlines, waits that stop events can cut short, peer
 * identity, connecting and the opening exchange, with system errors turned into platform error
 * codes. ConnectPipeSocket yields a non-blocking socket; ExchangeHello sends a request over such a
 * socket and gathers the hello, first through a short spin in ReceiveExpected, then through
 * WaitForSocket. One Deadline, fixed when it is constructed, bounds the whole wait for the answer,
 * however many retries it takes.
 */
#include "PipeIo.h"

#include "platform/DebugOutput.h"
#include "platform/Waitable.h"
#include "platform/WinError.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/un.h>

namespace platform {

Deadline::Deadline(uint32_t timeoutMs) : infinite_(timeoutMs == kInfinite) {
    if (!infinite_) {
        end_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    }
}

// The result suits poll: -1 waits without limit and 0 does not wait. With 1200 microseconds left,
// adding 999 gives 2199, which truncates to 2 ms; exactly 1000 gives 1999 and stays 1 ms.
int Deadline::RemainingMs() const {
    if (infinite_) {
        return -1;
    }
    auto left = end_ - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) {
        return 0;
    }
    // Round up: a wait must not end a little before its deadline and report a time-out too early.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left + std::chrono::microseconds(999)).count();
    // A uint32_t time-out can exceed int: 3000000000 ms is held at 2147483647 instead of turning
    // negative, which would read as no limit.
    return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms);
}

bool Deadline::Passed() const {
    return !infinite_ && std::chrono::steady_clock::now() >= end_;
}

// The whole list is checked before the first TryAcquire, so a list with a null entry is refused
// without any event having been acquired. The first event that can be acquired ends the search;
// later ones are left untouched.
uint32_t CheckStopEvents(const std::vector<Waitable*>& stopEvents) {
    if (stopEvents.size() > kMaximumWaitObjects) {
        return kErrorInvalidParameter;
    }
    for (Waitable* event : stopEvents) {
        if (event == nullptr) {
            return kErrorInvalidParameter;
        }
    }
    for (Waitable* event : stopEvents) {
        if (event->TryAcquire()) {
            return kErrorOperationAborted;
        }
    }
    return kErrorSuccess;
}

uint32_t WaitForSocket(int fd, short events, const Deadline& deadline, const std::vector<Waitable*>& stopEvents) {
    for (;;) {
        pollfd pfd{fd, events, 0};
        int result = PollWithHandles(&pfd, 1, stopEvents, deadline.RemainingMs());
        // Zero or more means that a stop event ended the wait; the socket's readiness, a time-out
        // and an error come back as negative codes.
        if (result >= 0) {
            return kErrorOperationAborted;
        }
        if (result == kPollFdReady) {
            return kErrorSuccess;
        }
        if (result == kPollTimeout) {
            return kErrorSemTimeout;
        }
        // The next round asks the deadline for the time still left, so repeated signals do not
        // lengthen the wait.
        if (errno == EINTR) {
            continue;
        }
        if (errno == EINVAL) {
            return kErrorInvalidParameter;
        }
        OutputDebugLine(std::string("[pipes] poll failed: ") + std::strerror(errno));
        return kErrorGenFailure;
    }
}

// Running out the slice is success here, not a time-out. An interrupted poll also returns success,
// so the sleep may be shorter than sliceMs and the caller must check its own condition again.
uint32_t SleepWithStopEvents(int sliceMs, const std::vector<Waitable*>& stopEvents) {
    int result = PollWithHandles(nullptr, 0, stopEvents, sliceMs);
    if (result >= 0) {
        return kErrorOperationAborted;
    }
    if (result == kPollError && errno == EINVAL) {
        return kErrorInvalidParameter;
    }
    return kErrorSuccess;
}

namespace {

// Long enough for a peer on another CPU to answer a small request without sleeping, short enough that an
// answer that takes longer costs little CPU before the wait in poll.
constexpr auto kAnswerSpin = std::chrono::microseconds(50);

bool MayRunOnSeveralCpus() {
    // Read once: the pinning of a process (taskset, a container's CPU set) is set before it serves.
    static const bool several = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        // A failed query counts as one CPU, which only turns the spin off.
        return ::sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 1;
    }();
    return several;
}

} // namespace

// Returns what recv returns: a byte count, 0 at the end of the stream, or -1 with errno. EAGAIN
// tells the caller to wait in poll, and the single-CPU path sets it by hand so that it looks like
// an empty socket.
ssize_t ReceiveExpected(int fd, void* out, size_t size, const Deadline& deadline) {
    if (!MayRunOnSeveralCpus()) {
        // The peer answers only once this thread sleeps: a try now would only add a call.
        errno = EAGAIN;
        return -1;
    }
    ssize_t n = ::recv(fd, out, size, MSG_DONTWAIT);
    if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || deadline.Passed()) {
        return n;
    }
    const auto until = std::chrono::steady_clock::now() + kAnswerSpin;
    for (;;) {
        ::sched_yield();
        n = ::recv(fd, out, size, MSG_DONTWAIT);
        // An interrupted receive is tried again within the spin. The time limits are checked after
        // the receive, so data found by the last try is still returned.
        if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) ||
            std::chrono::steady_clock::now() >= until || deadline.Passed()) {
            return n;
        }
    }
}

// The kernel records these credentials when the connection is made, so they do not follow later
// changes in the peer. If the query fails, the result keeps the defaults of PeerCredentials.
PeerCredentials ReadPeerCredentials(int fd) {
    PeerCredentials peer;
    ucred cred{};
    socklen_t length = sizeof(cred);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && length == sizeof(cred)) {
        peer.uid = static_cast<uint32_t>(cred.uid);
        peer.pid = static_cast<uint32_t>(cred.pid);
    }
    return peer;
}

bool MakeSocketAddress(const std::string& path, void* address, unsigned* length) {
    sockaddr_un* un = static_cast<sockaddr_un*>(address);
    std::memset(un, 0, sizeof(*un));
    un->sun_family = AF_UNIX;
    // The path must leave room for its terminating zero, which the memset supplies. With Linux's
    // 108-byte sun_path, 107 bytes is the longest path; one of 20 bytes gives a length of 2 + 20 +
    // 1 = 23. On failure the length is not written.
    if (path.empty() || path.size() >= sizeof(un->sun_path)) {
        return false;
    }
    std::memcpy(un->sun_path, path.data(), path.size());
    *length = static_cast<unsigned>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

UniqueFd ConnectPipeSocket(const std::string& path, uint32_t* error) {
    sockaddr_un address;
    unsigned length = 0;
    if (!MakeSocketAddress(path, &address, &length)) {
        *error = kErrorBadPathname;
        return UniqueFd();
    }
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.Valid()) {
        *error = errno == EMFILE || errno == ENFILE ? kErrorNoSystemResources : kErrorGenFailure;
        return UniqueFd();
    }
    int result;
    do {
        result = ::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), length);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        *error = kErrorSuccess;
        return fd;
    }
    switch (errno) {
    case ENOENT:
    case ENOTDIR:
    case ECONNREFUSED: // a socket file that nobody listens on: the server is gone
    case ENOTSOCK:
        *error = kErrorFileNotFound;
        break;
    case EACCES:
    case EPERM:
        *error = kErrorAccessDenied;
        break;
    case EAGAIN: // the listen queue is full
        *error = kErrorPipeBusy;
        break;
    default:
        OutputDebugLine("[pipes] connect to \"" + path + "\" failed: " + std::strerror(errno));
        *error = kErrorGenFailure;
        break;
    }
    return UniqueFd();
}

// Passes on only the refusals listed here. Any other code, even kErrorSuccess, becomes
// kErrorGenFailure, so call it only once the hello is known to be a refusal.
uint32_t HelloFailure(uint32_t result) {
    switch (result) {
    case kErrorPipeBusy:
    case kErrorAccessDenied:
    case kErrorSemTimeout:
        return result;
    default:
        return kErrorGenFailure;
    }
}

// Does not wait for room: a full socket buffer returns false, perhaps after part of the data has
// gone, so the stream cannot be reused for a new message. MSG_NOSIGNAL turns a closed peer into
// EPIPE instead of a SIGPIPE, and ExchangeHello reads that errno.
bool SendSmall(int fd, const uint8_t* data, size_t size) {
    size_t sent = 0;
    while (sent < size) {
        ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

uint32_t ExchangeHello(int fd, const PipeRequest& request, const Deadline& deadline,
                       const std::vector<Waitable*>& stopEvents, PipeHello* hello) {
    uint8_t out[kPipeRequestSize];
    EncodePipeRequest(request, out);
    if (!SendSmall(fd, out, sizeof(out))) {
        // The acceptor closed at once: the server is going away.
        return errno == EPIPE || errno == ECONNRESET ? kErrorFileNotFound : kErrorGenFailure;
    }
    uint8_t in[kPipeHelloSize];
    size_t got = 0;
    // The acceptor answers from its own thread at once: its hello is looked for a short while, then waited for.
    bool waitFirst = false;
    bool expected = true;
    // A stream may deliver the hello in pieces, so got marks where the next piece goes. The spin
    // is used for the first receive only; later ones try once and then poll.
    while (got < sizeof(in)) {
        if (waitFirst) {
            waitFirst = false;
            uint32_t waited = WaitForSocket(fd, POLLIN, deadline, stopEvents);
            if (waited != kErrorSuccess) {
                return waited;
            }
        }
        ssize_t n;
        if (expected) {
            expected = false;
            n = ReceiveExpected(fd, in + got, sizeof(in) - got, deadline);
        } else {
            n = ::recv(fd, in + got, sizeof(in) - got, MSG_DONTWAIT);
        }
        if (n > 0) {
            got += static_cast<size_t>(n);
            continue;
        }
        // A close or a hard error before the whole hello has arrived is reported as an absent
        // pipe, like a failed connect to a server that is gone.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            return kErrorFileNotFound;
        }
        // After an interruption the data may already be there, so receive again at once; only an
        // empty socket is worth a poll.
        waitFirst = errno != EINTR;
    }
    if (!DecodePipeHello(in, hello)) {
        OutputDebugLine("[pipes] the pipe server answered with something that is not a hello");
        return kErrorGenFailure;
    }
    return kErrorSuccess;
}

} // namespace platform
