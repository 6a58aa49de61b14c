#include "TarnTcpServerConnectionSupervisorFactory.h"

#include <fcntl.h>

namespace Tarn {

TarnTcpServerConnectionSupervisorFactory::TarnTcpServerConnectionSupervisorFactory(
    ITransversalContextProvider* registry, const ConfigList& names, const ConfigList& values,
    std::shared_ptr<TarnTcpConnectionTracker> tracker)
    : registry_(registry), names_(names), values_(values), config_(TcpSessionConfig::FromLists(names, values)),
      tracker_(std::move(tracker)) {}

Poco::Net::TCPServerConnection*
TarnTcpServerConnectionSupervisorFactory::createConnection(const Poco::Net::StreamSocket& socket) {
    ::fcntl(socket.impl()->sockfd(), F_SETFD, FD_CLOEXEC);
    Poco::Net::StreamSocket connection(socket);
    try {
        connection.setNoDelay(true); // an answer goes out at once, not after the peer's delayed ack
    } catch (const Poco::Exception&) {
        // Only the latency suffers.
    }
    return new TarnTcpServerConnectionSupervisor(connection, registry_, config_, tracker_);
}

} // namespace Tarn
