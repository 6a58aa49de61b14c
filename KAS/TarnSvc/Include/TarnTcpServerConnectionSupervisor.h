#pragma once
// One TCP connection, served on a dispatcher thread of the TCP server: receives a request in pieces until its
// brackets balance, has it processed, sends the answer, and waits for the next request on the same connection.
//
// Waiting blocks in poll: inside a request until the receive time-out after the last piece (then the
// connection ends without answer); between requests without limit (a poll a receive time-out long, again and
// again). The connection ends when the peer closes, the request does not begin like a JSON-RPC request,
// processing or sending fails, a socket error occurs, the server is stopped, or the request grows beyond the
// configured cap (answered with "-32600" first).
#include "ConfigurationList.h"

#include <Poco/Net/TCPServerConnection.h>

#include <cstdint>
#include <memory>

namespace Tarn {

class ITransversalContextProvider;
class TarnTcpConnectionTracker;

// The settings of every connection of one server start, read once from the configuration lists.
struct TcpSessionConfig {
    uint32_t receiveBufferSize = 1024;  // bytes a receive asks for; at least 1
    int32_t receiveTimeoutMs = 5000;    // the longest pause between two pieces of one request; not negative
    bool logRequest = false;            // "TarnService.logrequest" is exactly "true"
    uint32_t maxRequestSize = 16777216; // a longer request is refused and the connection ends

    static TcpSessionConfig FromLists(const ConfigList& names, const ConfigList& values);
};

class TarnTcpServerConnectionSupervisor : public Poco::Net::TCPServerConnection {
public:
    TarnTcpServerConnectionSupervisor(const Poco::Net::StreamSocket& socket, ITransversalContextProvider* registry,
                                      const TcpSessionConfig& config,
                                      std::shared_ptr<TarnTcpConnectionTracker> tracker);

    void run() override;

private:
    void Serve();
    // Sends all of text; raises the socket layer's Poco exception on failure.
    void SendAll(const std::string& text);

    ITransversalContextProvider* registry_;
    TcpSessionConfig config_;
    std::shared_ptr<TarnTcpConnectionTracker> tracker_;
};

} // namespace Tarn
