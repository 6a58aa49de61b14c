/*
 * Turns an accepted socket into a connection object: it notes the peer's address, has the peer
 * judged, and packs the verdict and the shared session settings into the connection. The settings
 * are read once, in the constructor, so a change of configuration needs a new factory.
 */
#include "TarnTcpServerConnectionSupervisorFactory.h"

#include "CallerOrigin.h"
#include "TarnKeys.h"

#include <Poco/Exception.h>
#include <Poco/Net/SocketAddress.h>

#include <netinet/in.h>
#include <netinet/tcp.h>

namespace Tarn {

TarnTcpServerConnectionSupervisorFactory::TarnTcpServerConnectionSupervisorFactory(
    ITransversalContextProvider* registry, const ConfigList& names, const ConfigList& values,
    TarnTcpPeerAccess::MachineUserCheck isMachineUser)
    : registry_(registry), names_(names), values_(values), config_(TcpSessionConfig::FromLists(names, values)),
      access_(ConfigText(names, values, kKeyAllowRemoteClients, kFalse) == kTrue, std::move(isMachineUser)) {}

// A refused peer gets a connection too, so that it can be sent an error answer instead of a bare
// close.
std::shared_ptr<TarnTcpServerConnectionSupervisor>
TarnTcpServerConnectionSupervisorFactory::CreateConnection(platform::UniqueFd socket, const sockaddr* peer,
                                                           socklen_t peerSize) {
    int one = 1;
    // An answer goes out at once, not after the peer's delayed ack; if this fails only the latency suffers.
    ::setsockopt(socket.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    std::string peerText = "?";
    bool callerLocal = false; // a client from a loopback address is on this machine
    // An address that Poco cannot take leaves the text "?" or what was read so far, and the caller
    // counts as not local.
    try {
        const Poco::Net::SocketAddress address(peer, static_cast<poco_socklen_t>(peerSize));
        peerText = address.toString();
        callerLocal = IsLoopbackAddress(address.host());
    } catch (const Poco::Exception&) {
        callerLocal = false;
    }
    uint32_t uid = 0;
    // Judged while the socket is still held here; it moves into the connection below.
    const TcpPeerVerdict verdict = access_.Judge(socket.Get(), peer, &uid);
    TcpRefusal refusal;
    if (verdict != TcpPeerVerdict::kServed) {
        // A verdict other than kServed and kRemoteRefused gets the message about the user.
        refusal.message = verdict == TcpPeerVerdict::kRemoteRefused ? kMessageRemoteRefused : kMessageUserRefused;
        refusal.reason = TarnTcpPeerAccess::Reason(verdict, uid);
    }
    return std::make_shared<TarnTcpServerConnectionSupervisor>(std::move(socket), std::move(peerText), callerLocal,
                                                               registry_, config_, std::move(refusal));
}

} // namespace Tarn
