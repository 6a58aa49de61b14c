#pragma once
// Creates the connection of every socket that the TCP server accepts, with the settings of this start (its
// own copies of the configuration lists, so that SetParam reaches only the connections of the next start), and
// judges each client once, as it is accepted (TarnTcpPeerAccess).
#include "TarnTcpPeerAccess.h"
#include "TarnTcpServerConnectionSupervisor.h"

#include <sys/socket.h>

namespace Tarn {

class TarnTcpServerConnectionSupervisorFactory {
public:
    // isMachineUser: the group rule for local clients (platform::IsMachineUser when empty).
    TarnTcpServerConnectionSupervisorFactory(ITransversalContextProvider* registry, const ConfigList& names,
                                             const ConfigList& values,
                                             TarnTcpPeerAccess::MachineUserCheck isMachineUser = {});

    // A connection over socket, whose peer has the given address. The socket sends without delay. A client
    // that may not be served gets a connection that answers its first request with the refusal and ends.
    std::shared_ptr<TarnTcpServerConnectionSupervisor> CreateConnection(platform::UniqueFd socket, const sockaddr* peer,
                                                                        socklen_t peerSize);

    const TcpSessionConfig& Config() const { return config_; }

private:
    ITransversalContextProvider* registry_;
    const ConfigList names_;
    const ConfigList values_;
    TcpSessionConfig config_;
    TarnTcpPeerAccess access_;
};

} // namespace Tarn
