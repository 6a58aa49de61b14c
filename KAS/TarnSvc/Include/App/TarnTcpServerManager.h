#pragma once
// The TCP request server. It listens on "TarnServerManager.bindaddress" (loopback by default) and
// "TarnServerManager.port" with a listen backlog of "TarnServerManager.maxqueued" connections. The
// connections wait for their requests in one epoll set (TarnTcpConnectionReactor), served by at most
// "TarnServerManager.maxthreads" threads at once (0: kDefaultWorkers); a thread ends after
// "TarnServerManager.threadidletime" seconds without work, except the last. At most
// "TarnServerManager.maxconnections" connections are open at once. Stop (and destruction) ends every
// connection and waits for them, except the connection of a request that stops the server it arrived on.
//
// GetParam and SetParam serve the parameter service: the port and the receive time-out, changed only while
// stopped and taking effect at the next Start. All operations are serialised by one mutex.
#include "ITarnServerManager.h"

#include <Poco/Net/ServerSocket.h>

#include <memory>
#include <mutex>

namespace Tarn {

class TarnTcpConnectionReactor;

class TarnTcpServerManager : public ITarnServerManager {
public:
    static constexpr int kStateNoSocket = 0;
    static constexpr int kStateBound = 1;
    static constexpr int kStateRunning = 2;
    // The serving threads when "TarnServerManager.maxthreads" is 0.
    static constexpr int kDefaultWorkers = 64;

    TarnTcpServerManager(ITransversalContextProvider* registry, const ConfigList& names, const ConfigList& values);
    ~TarnTcpServerManager() override;

    // Binds and starts serving. False for a port above 65535 or an address that is not an IP
    // address of this form; a port that cannot be bound raises the socket layer's Poco exception.
    bool Start() override;
    void Stop() override;
    bool IsStarted() override;
    // "TarnServerManager.port": the port (the bound one when 0 was configured); the receive time-out parsed (5000
    // when it is not a number); any other name: its value in the configuration lists, or empty.
    std::string GetParam(const std::string& name) override;
    // While stopped: "TarnServerManager.port" (0..65535) and "TarnTcpServerConnectionSupervisor.receivetimeout"
    // (a number, not negative); anything else, and anything while running, gives false.
    bool SetParam(const std::string& name, const std::string& value) override;

private:
    void StopNoLock();

    ITransversalContextProvider* registry_;
    ConfigList names_;
    ConfigList values_;

    std::mutex mutex_;
    int state_ = kStateNoSocket;
    uint32_t port_ = 9000;
    uint32_t maxQueued_ = 256;
    uint32_t maxThreads_ = 0;
    uint32_t threadIdleTime_ = 10;
    uint32_t maxConnections_ = 512;
    std::string bindAddress_;
    std::unique_ptr<Poco::Net::ServerSocket> socket_;
    std::unique_ptr<TarnTcpConnectionReactor> reactor_;
    // The reactor of the last start, stopped: a request that stopped the server may still be finishing on one
    // of its threads. Destroyed (and that thread joined) at the next Start or with the server.
    std::unique_ptr<TarnTcpConnectionReactor> retired_;
};

} // namespace Tarn
