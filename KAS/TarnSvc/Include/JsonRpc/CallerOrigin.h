#pragma once
// Where a request comes from. The transports tell the request supervisor whether the client is on this machine
// (every pipe client; a TCP client from a loopback address); the supervisor stores that in the request fields
// under kFieldCallerLocal after parsing, so that a "params" member of the same name never reaches a service.
// Services that change the machine's exposure or start programs serve local callers only.
#include "RpcNames.h"

#include <string>

namespace Poco {
namespace Net {
class IPAddress;
}
} // namespace Poco

namespace Tarn {

// The request field that carries the caller's locality: "true" for a local caller, absent or "false" otherwise.
constexpr const char* kFieldCallerLocal = "caller.local";

// True when the request fields say that the caller is on this machine.
bool IsCallerLocal(const RpcFields& request);

// True for a loopback address (127.0.0.0/8, ::1, or ::ffff:127.x.y.z).
bool IsLoopbackAddress(const Poco::Net::IPAddress& address);

} // namespace Tarn
