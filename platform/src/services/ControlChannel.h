#pragma once
// The control socket of a running service: a Unix stream socket <root>/run/svc/<id>.<pid>.sock that the
// service's dispatcher answers. One exchange a connection:
//   request  (12 bytes): magic "KSVC" (0x4356534B), version 1, control code
//   reply    (40 bytes): magic, version, result (a platform error code), then the status record: service type,
//                        current state, accepted controls, win32 exit code, specific exit code, check point,
//                        wait hint
// every field a 32-bit little-endian number.

#include "platform/Services.h"
#include "platform/UniqueFd.h"

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace platform {
namespace services {

constexpr uint32_t kControlMagic = 0x4356534B;
constexpr uint32_t kControlVersion = 1;
constexpr size_t kControlRequestSize = 12;
constexpr size_t kControlReplySize = 40;

class ControlChannel {
public:
    // The socket path of the service row id run by pid (creating the folder).
    static std::string SocketPath(int64_t id, uint32_t pid);

    // Service side: a listening socket at path (a stale file there is replaced), mode 0660.
    // Invalid with *error set on failure.
    static UniqueFd Listen(const std::string& path, uint32_t* error);

    // Controller side: sends the control to the socket, checks that the peer is the process expectedPid, and
    // waits for the reply at most timeoutMs. Errors: kErrorServiceNotActive when nothing listens or the peer
    // is another process, kErrorServiceRequestTimeout when the reply does not come in time, kErrorInvalidData
    // for a malformed reply; else the result the service sent.
    static uint32_t Send(const std::string& path, pid_t expectedPid, uint32_t control, uint32_t timeoutMs,
                         ServiceStatus* status);

    // Service side, on an accepted connection: reads the request within timeoutMs. False for a bad request.
    static bool ReadRequest(int fd, uint32_t timeoutMs, uint32_t* control);
    static bool WriteReply(int fd, uint32_t result, const ServiceStatus& status);

    // The peer's uid and pid (SO_PEERCRED).
    static bool PeerOf(int fd, uid_t* uid, pid_t* pid);
};

} // namespace services
} // namespace platform
