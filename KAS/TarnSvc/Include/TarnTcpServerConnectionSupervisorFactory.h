#pragma once
// Creates the connection of every socket that the TCP server accepts, with the settings of this start.
#include "TarnTcpServerConnectionSupervisor.h"

#include <Poco/Net/TCPServerConnectionFactory.h>

namespace Tarn {

class TarnTcpServerConnectionSupervisorFactory : public Poco::Net::TCPServerConnectionFactory {
public:
    TarnTcpServerConnectionSupervisorFactory(ITransversalContextProvider* registry, const ConfigList& names,
                                             const ConfigList& values,
                                             std::shared_ptr<TarnTcpConnectionTracker> tracker);

    // The socket is made close-on-exec and sends without delay; POCO's server owns the connection.
    Poco::Net::TCPServerConnection* createConnection(const Poco::Net::StreamSocket& socket) override;

private:
    ITransversalContextProvider* registry_;
    const ConfigList names_;
    const ConfigList values_;
    TcpSessionConfig config_;
    std::shared_ptr<TarnTcpConnectionTracker> tracker_;
};

} // namespace Tarn
