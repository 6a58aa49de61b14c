#pragma once
// Named pipes: the types and constants that the server and the client side share.
#include <cstdint>

namespace platform {

// How the pipe carries data, fixed by its first server instance. A message-type pipe keeps each write as one
// message; a byte-type pipe carries a plain byte stream.
enum class PipeType { Byte, Message };

// How one handle reads. Message read mode needs a message-type pipe: a read returns at most the rest of the
// current message. Byte read mode returns whatever bytes have arrived, across message boundaries.
enum class PipeReadMode { Byte, Message };

// Who may open the pipe, checked against the connecting peer's credentials.
enum class PipeAccess {
    LocalUsers,  // every local user that can reach the socket (socket mode 0666)
    SameUser,    // only processes running under the server's user id
    SameProcess, // only the server's own process
};

// The largest instance count; it also means "no limit" (up to 255 instances).
constexpr uint32_t kPipeUnlimitedInstances = 255;
// The default time-out of a server that names none, in ms.
constexpr uint32_t kPipeDefaultTimeoutMs = 50;
// WaitNamedPipe: wait as long as the server's default time-out says.
constexpr uint32_t kPipeWaitDefault = 0;
// The bound of PipeClient::Open and of Flush when the caller gives none, in ms.
constexpr uint32_t kPipeOpenTimeoutMs = 5000;
constexpr uint32_t kPipeFlushTimeoutMs = 5000;
// PeerUid/PeerPid of a handle that has no peer.
constexpr uint32_t kPipeNoPeer = 0xFFFFFFFF;
// The longest pipe name, in UTF-16 units, without the "\\.\pipe\" prefix (256 for the whole name).
constexpr uint32_t kPipeMaxNameUnits = 247;

// What the first server instance of a pipe decides; later instances must ask for the same type.
struct PipeServerOptions {
    PipeType type = PipeType::Message;
    PipeReadMode readMode = PipeReadMode::Message; // the server handle's own; Byte for a byte-type pipe
    PipeAccess access = PipeAccess::SameUser;
    uint32_t maxInstances = kPipeUnlimitedInstances; // 1..255
    uint32_t outBufferSize = 0;                      // advisory only: the socket's own buffers are used
    uint32_t inBufferSize = 0;                       // advisory only
    uint32_t defaultTimeoutMs = 0;                   // 0: kPipeDefaultTimeoutMs
    bool firstInstance = false;                      // fail with kErrorAccessDenied when the pipe exists
};

} // namespace platform
