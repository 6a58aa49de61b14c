/*
 * Tells whether a caller is on this machine, from a request field or from an address.
 */
#include "CallerOrigin.h"

#include "TarnKeys.h"

#include <Poco/Net/IPAddress.h>

namespace Tarn {

bool IsCallerLocal(const RpcFields& request) {
    auto found = request.find(kFieldCallerLocal);
    // A missing field counts as not local.
    return found != request.end() && found->second == kTrue;
}

bool IsLoopbackAddress(const Poco::Net::IPAddress& address) {
    if (address.isLoopback()) {
        return true;
    }
    if (address.family() == Poco::Net::IPAddress::IPv6 && address.isIPv4Mapped()) {
        // ::ffff:a.b.c.d: the last four bytes are the IPv4 address.
        const auto* bytes = static_cast<const unsigned char*>(address.addr());
        // Byte 12 is the first IPv4 octet, so all of ::ffff:127.x.x.x counts as loopback.
        return bytes[12] == 127;
    }
    return false;
}

} // namespace Tarn
