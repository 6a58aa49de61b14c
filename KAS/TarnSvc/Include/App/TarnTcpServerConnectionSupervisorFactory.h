#pragma once
// Creates the connection of every socket that the TCP server accepts, with the settings of this start (its
// own copies of the configuration lists, so that SetParam reaches only the connections of the next start).
#include "TarnTcpServerConnectionSupervisor.h"

#include <sys/socket.h>

namespace Tarn {

class TarnTcpServerConnectionSupervisorFactory {
public:
    TarnTcpServerConnectionSupervisorFactory(ITransversalContextProvider* registry, const ConfigList& names,
                                             const ConfigList& values);

    // A connection over socket, whose peer has the given address. The socket sends without delay.
    std::shared_ptr<TarnTcpServerConnectionSupervisor> CreateConnection(platform::UniqueFd socket, const sockaddr* peer,
                                                                        socklen_t peerSize);

    const TcpSessionConfig& Config() const { return config_; }

private:
    ITransversalContextProvider* registry_;
    const ConfigList names_;
    const ConfigList values_;
    TcpSessionConfig config_;
};

} // namespace Tarn
