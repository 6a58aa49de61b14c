/*
 * Carries one control from a controller to a running service, and the service's status back, over
 * a Unix stream socket. Listen, ReadRequest and WriteReply are the service's half; Send is the
 * controller's whole half: connect, check the peer, write the request, read the reply. Both halves
 * address fields by fixed byte offsets, so a change to the PutU32 calls of one needs the same
 * change to the GetU32 calls of the other. Transfers run against a deadline on the steady clock
 * rather than a timeout for each wait, so a peer that trickles bytes cannot stretch them.
 */
#include "ControlChannel.h"

#include "ServiceEnvironment.h"

#include "platform/DebugOutput.h"
#include "platform/MachineRoot.h"
#include "platform/Path.h"
#include "platform/WinError.h"

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <limits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>

namespace platform {
namespace services {

namespace {

using Clock = std::chrono::steady_clock;

// The listen backlog: controls are answered one at a time and each is short.
constexpr int kBacklog = 16;
// Pause between connection attempts while the service's backlog is full.
constexpr int kConnectRetryMs = 5;

// Clamped at both ends because poll takes an int and waits forever on a negative one: a passed
// deadline gives 0, and a timeout of 3000000000 ms gives 2147483647.
int RemainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, std::numeric_limits<int>::max())) : 0;
}

// Lowest byte first whatever the host's order: 0x4356534B is written as 4B 53 56 43, which reads
// "KSVC".
void PutU32(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more shifted by 24
// would run into the sign bit.
uint32_t GetU32(const uint8_t* in) {
    return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) | (static_cast<uint32_t>(in[2]) << 16) |
           (static_cast<uint32_t>(in[3]) << 24);
}

// Fills the address for path. A path longer than sun_path is reached through its folder opened as
// /proc/self/fd/<n>/, which *folder then holds open for the life of the call.
bool MakeAddress(const std::string& path, sockaddr_un* address, socklen_t* size, UniqueFd* folder) {
    // The zero fill also supplies the terminator behind the copied path, which the + 1 in *size
    // counts.
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    std::string target = path;
    // Equal length already counts as too long, since the terminator needs a byte: with Linux's
    // 108-byte sun_path, a path of 107 bytes fits directly and one of 108 goes through the folder.
    if (target.size() >= sizeof(address->sun_path)) {
        // The /proc path is resolved only at bind or connect, so the caller must keep folder open
        // until then.
        folder->Reset(::open(FolderOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!folder->Valid()) {
            return false;
        }
        target = "/proc/self/fd/" + std::to_string(folder->Get()) + "/" + FileNameOf(path);
        if (target.size() >= sizeof(address->sun_path)) {
            return false;
        }
    }
    std::memcpy(address->sun_path, target.c_str(), target.size());
    *size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + target.size() + 1);
    return true;
}

// A stream may deliver a message in pieces, so this loops until size bytes are in. On false, data
// may be partly filled and must not be used.
bool ReadFull(int fd, uint8_t* data, size_t size, Clock::time_point deadline) {
    size_t done = 0;
    while (done < size) {
        pollfd p{fd, POLLIN, 0};
        // With the deadline passed this polls with 0, which still picks up bytes that have already
        // arrived.
        int ready = ::poll(&p, 1, RemainingMs(deadline));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        ssize_t n = ::recv(fd, data + done, size - done, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        // Zero means that the peer closed the connection before the message was complete.
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool WriteFull(int fd, const uint8_t* data, size_t size, Clock::time_point deadline) {
    size_t done = 0;
    while (done < size) {
        // MSG_DONTWAIT keeps a blocking descriptor from waiting past the deadline, and
        // MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE that would end the
        // process.
        ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, RemainingMs(deadline)) <= 0) {
                return false;
            }
            continue;
        }
        return false;
    }
    return true;
}

} // namespace

// Row 7 run by process 1234 gets "7.1234.sock". With the pid in the name, a file left by an
// earlier run is not taken for the current one.
std::string ControlChannel::SocketPath(int64_t id, uint32_t pid) {
    return RunSubfolder(kServiceSocketFolder) + "/" + std::to_string(id) + "." + std::to_string(pid) + ".sock";
}

UniqueFd ControlChannel::Listen(const std::string& path, uint32_t* error) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address;
    socklen_t size = 0;
    UniqueFd folder;
    if (!fd.Valid() || !MakeAddress(path, &address, &size, &folder)) {
        *error = kErrorNoSystemResources;
        return UniqueFd();
    }
    ::unlink(path.c_str());
    // bind creates the socket file and fails if the name exists, which is why the old file is
    // unlinked first.
    if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd.Get(), kBacklog) != 0) {
        OutputDebugLine("[services] cannot listen on \"" + path + "\": " + std::strerror(errno));
        *error = errno == EACCES ? kErrorAccessDenied : kErrorNoSystemResources;
        return UniqueFd();
    }
    // Controllers are administrators of the machine's group; the dispatcher checks each peer as well.
    ::chmod(path.c_str(), 0660);
    *error = kErrorSuccess;
    return fd;
}

uint32_t ControlChannel::Send(const std::string& path, pid_t expectedPid, uint32_t control, uint32_t timeoutMs,
                              ServiceStatus* status) {
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    sockaddr_un address;
    socklen_t size = 0;
    UniqueFd folder;
    if (!MakeAddress(path, &address, &size, &folder)) {
        return kErrorServiceNotActive;
    }
    UniqueFd fd;
    for (;;) {
        // Each attempt gets a new socket. Being non-blocking, connect reports a full backlog as
        // EAGAIN at once instead of waiting beyond the deadline.
        fd.Reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!fd.Valid()) {
            return kErrorNoSystemResources;
        }
        if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), size) == 0) {
            break;
        }
        if (errno == EAGAIN && RemainingMs(deadline) > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kConnectRetryMs)); // backlog full
            continue;
        }
        // EAGAIN here means the backlog stayed full up to the deadline; other errors, such as a
        // missing file or a refused connection, mean nothing is listening.
        return errno == EAGAIN ? kErrorServiceRequestTimeout : kErrorServiceNotActive;
    }
    uid_t uid = 0;
    pid_t pid = 0;
    // The kernel reports the process that called listen, so the service must listen from the very
    // process whose pid is recorded. The check comes before the request so that another holder of
    // the path does not receive the control.
    if (!PeerOf(fd.Get(), &uid, &pid) || pid != expectedPid) {
        OutputDebugLine("[services] control socket \"" + path + "\" is held by pid " + std::to_string(pid) +
                        ", not the service's " + std::to_string(expectedPid));
        return kErrorServiceNotActive;
    }
    uint8_t request[kControlRequestSize];
    PutU32(request, kControlMagic);
    PutU32(request + 4, kControlVersion);
    PutU32(request + 8, control);
    if (!WriteFull(fd.Get(), request, sizeof(request), deadline)) {
        return kErrorServiceNotActive;
    }
    uint8_t reply[kControlReplySize];
    if (!ReadFull(fd.Get(), reply, sizeof(reply), deadline)) {
        return RemainingMs(deadline) == 0 ? kErrorServiceRequestTimeout : kErrorServiceNotActive;
    }
    if (GetU32(reply) != kControlMagic || GetU32(reply + 4) != kControlVersion) {
        return kErrorInvalidData;
    }
    // Filled only from a complete reply with the right magic and version, so on earlier errors the
    // caller's values stand. It is filled even when the service's own result, returned below, is
    // an error.
    if (status != nullptr) {
        status->serviceType = GetU32(reply + 12);
        status->currentState = GetU32(reply + 16);
        status->controlsAccepted = GetU32(reply + 20);
        status->win32ExitCode = GetU32(reply + 24);
        status->serviceSpecificExitCode = GetU32(reply + 28);
        status->checkPoint = GetU32(reply + 32);
        status->waitHint = GetU32(reply + 36);
    }
    return GetU32(reply + 8);
}

bool ControlChannel::ReadRequest(int fd, uint32_t timeoutMs, uint32_t* control) {
    uint8_t request[kControlRequestSize];
    if (!ReadFull(fd, request, sizeof(request), Clock::now() + std::chrono::milliseconds(timeoutMs))) {
        return false;
    }
    // A request with another magic or version is refused before its control code is looked at, and
    // *control stays untouched.
    if (GetU32(request) != kControlMagic || GetU32(request + 4) != kControlVersion) {
        return false;
    }
    *control = GetU32(request + 8);
    return true;
}

// Ten fields of four bytes fill the 40-byte reply, the last one at offset 36. A new field needs a
// larger kControlReplySize and a matching read in Send.
bool ControlChannel::WriteReply(int fd, uint32_t result, const ServiceStatus& status) {
    uint8_t reply[kControlReplySize];
    PutU32(reply, kControlMagic);
    PutU32(reply + 4, kControlVersion);
    PutU32(reply + 8, result);
    PutU32(reply + 12, status.serviceType);
    PutU32(reply + 16, status.currentState);
    PutU32(reply + 20, status.controlsAccepted);
    PutU32(reply + 24, status.win32ExitCode);
    PutU32(reply + 28, status.serviceSpecificExitCode);
    PutU32(reply + 32, status.checkPoint);
    PutU32(reply + 36, status.waitHint);
    // A controller that went away must not hold the dispatcher: the reply fits the socket buffer.
    return WriteFull(fd, reply, sizeof(reply), Clock::now() + std::chrono::milliseconds(1000));
}

// Leaves both outputs untouched on failure, which is why Send starts its pid at 0.
bool ControlChannel::PeerOf(int fd, uid_t* uid, pid_t* pid) {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
        return false;
    }
    *uid = credentials.uid;
    *pid = credentials.pid;
    return true;
}

} // namespace services
} // namespace platform
