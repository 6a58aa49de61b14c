#pragma once
// The discovery engine: the call-back server that collects printer descriptions, and the multicast of the
// discovery request and of the wake-up, through one chosen local address or through every network interface.
// Made and used on one thread; the server's connections run on worker threads and only call the reply handler.
#include "KyvernServerConnection.h"

#include <Poco/Logger.h>
#include <Poco/Net/TCPServer.h>
#include <Poco/Net/TCPServerParams.h>

#include <memory>
#include <string>

namespace kyvdiscovery {

class KyvernEthernetExplorer {
public:
    // Stores the values, installs printDescriptor as reply handler and takes the logger "KYVDISCOVERY" (so
    // logging must be set up before).
    KyvernEthernetExplorer(const std::string& group, const std::string& interface, int udpPort, int tcpPort, int ttl);
    // Stops a server still running.
    virtual ~KyvernEthernetExplorer();
    KyvernEthernetExplorer(const KyvernEthernetExplorer&) = delete;
    KyvernEthernetExplorer& operator=(const KyvernEthernetExplorer&) = delete;

    // Starts the call-back server on tcpPort (all local addresses, backlog 64), then sends the discovery
    // request. False when the server cannot listen, or when the request went out on no interface (the server
    // then still runs until stop()).
    bool start();

    // Stops accepting, lets the connections already accepted finish (each within the description time-out)
    // and deletes the server. Nothing when no server runs.
    void stop();

    // Parameters of the call-back server: the pool's threads, and a queue long enough that printers calling
    // back all at once on a busy network wait for a worker instead of being turned away (the networking
    // library's default queue of 64 closes the 65th waiting connection unread).
    static Poco::Net::TCPServerParams::Ptr ServerParams();

    // True from a start() whose server listens until stop().
    bool serverRunning() const { return server_ != nullptr; }

    // type 1: the discovery request (target ignored); type 0: a wake-up for the host name target ("" for every
    // printer). Through the chosen interface, else once through each interface in the system's list. True when
    // at least one datagram went out whole.
    bool sendMultiCast(int type, const std::string& target);

    // One datagram through the local address interface; false (logged) on any failure.
    bool sendOneMultiCast(int type, const std::string& target, const std::string& interface);

private:
    ReplyHandler handler_;
    int tcpPort_;
    int udpPort_;
    int ttl_;
    std::unique_ptr<Poco::Net::TCPServer> server_;
    std::string group_;
    Poco::Logger& logger_;
    std::string interface_;
};

} // namespace kyvdiscovery
