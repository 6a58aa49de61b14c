/*
 * Finds printers by multicasting a small datagram and letting them call back over TCP. start()
 * opens the server first and sends the request second, so that a quick answer already finds a
 * listener. The server hands connections to objects from KyvernServerConnectionFactory, which gets
 * handler_, set to printDescriptor. Sending uses a fresh socket per interface and does not need
 * the server, while stop() closes the server after a bounded wait.
 */
#include "KyvernEthernetExplorer.h"

#include "DiscoveryDatagrams.h"
#include "KyvernServerConnectionFactory.h"
#include "LoggerName.h"
#include "PrinterLine.h"

#include <Poco/Exception.h>
#include <Poco/Net/DatagramSocket.h>
#include <Poco/Net/IPAddress.h>
#include <Poco/Net/NetworkInterface.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Thread.h>

#include <netinet/in.h>

namespace kyvdiscovery {

namespace {

// Connections the system holds until the server accepts them; the queue below holds accepted ones
// waiting for a thread.
constexpr int kBacklog = 64;
constexpr int kMaxQueuedCallBacks = 4096;
// Bound on the wait for accepted connections at stop(): each ends within the description time-out.
constexpr long kStopWaitMs = (kDescriptionTimeoutSeconds + 1) * 1000;

} // namespace

// Opens no socket. The ports are kept as int and narrowed to 16 bits when used, so they must
// already be in range.
KyvernEthernetExplorer::KyvernEthernetExplorer(const std::string& group, const std::string& interface, int udpPort,
                                               int tcpPort, int ttl)
    : handler_(printDescriptor), tcpPort_(tcpPort), udpPort_(udpPort), ttl_(ttl), group_(group),
      logger_(Poco::Logger::get(kLoggerName)), interface_(interface) {}

// An exception leaving a destructor would end the program, so whatever stop() throws is dropped.
// After an explicit stop() this does nothing.
KyvernEthernetExplorer::~KyvernEthernetExplorer() {
    try {
        stop();
    } catch (...) {
    }
}

Poco::Net::TCPServerParams::Ptr KyvernEthernetExplorer::ServerParams() {
    Poco::Net::TCPServerParams::Ptr params = new Poco::Net::TCPServerParams;
    params->setMaxQueued(kMaxQueuedCallBacks);
    return params;
}

bool KyvernEthernetExplorer::start() {
    logger_.information("--- Call KyvernEthernetExplorer::start()");
    try {
        // The default IPAddress is the wildcard, so printers can call back through whichever local
        // address they reached.
        Poco::Net::ServerSocket socket(
            Poco::Net::SocketAddress(Poco::Net::IPAddress(), static_cast<Poco::UInt16>(tcpPort_)), kBacklog);
        server_.reset(new Poco::Net::TCPServer(new KyvernServerConnectionFactory(handler_), socket, ServerParams()));
        server_->start();
    } catch (const Poco::Exception& e) {
        logger_.error("TCP Server cannot listen on port " + std::to_string(tcpPort_) + ": " + e.displayText());
        // Leaves no half-started server behind, so a later stop() returns at once.
        server_.reset();
        return false;
    }
    logger_.information("TCP Server started on port " + std::to_string(tcpPort_));
    // False here means that no datagram went out, but the server is still running until stop() or
    // the destructor ends it.
    return sendMultiCast(kDiscoveryType, std::string());
}

void KyvernEthernetExplorer::stop() {
    if (!server_) {
        return;
    }
    logger_.information("--- Call KyvernEthernetExplorer::stop()");
    server_->stop();
    // A description already accepted is judged and printed before the run ends.
    for (long waited = 0; server_->currentThreads() > 0 && waited < kStopWaitMs; waited += 10) {
        // The bound counts sleeps of 10 ms and not clock time, so the real wait can run slightly
        // longer.
        Poco::Thread::sleep(10);
    }
    logger_.information("TCP Server stopped ... ");
    server_.reset();
}

// With an interface set, the result is that of the single send; otherwise one successful interface
// is enough for true. The target matters for a wake-up only.
bool KyvernEthernetExplorer::sendMultiCast(int type, const std::string& target) {
    logger_.information("--- Call KyvernEthernetExplorer::sendMultiCast()");
    if (!interface_.empty()) {
        return sendOneMultiCast(type, target, interface_);
    }
    logger_.information("--- Begin Iteration over network interfaces");
    bool anySent = false;
    Poco::Net::NetworkInterface::List interfaces;
    try {
        interfaces = Poco::Net::NetworkInterface::list();
    } catch (const Poco::Exception&) {
        // The list stays empty, so the loop below does nothing and the result is false.
        logger_.information("WARNIG sendMultiCast() : operation failed - no interface");
    }
    for (const Poco::Net::NetworkInterface& ni : interfaces) {
        // Caught inside the loop, so that an interface whose address cannot be used does not keep
        // the others from being tried.
        try {
            if (sendOneMultiCast(type, target, ni.address().toString())) {
                anySent = true;
            }
        } catch (const std::exception&) {
            logger_.information("WARNIG sendMultiCast() : operation failed - interface skipped");
        }
    }
    logger_.information("--- End Iteration over network interfaces");
    return anySent;
}

// Every Poco failure, from an unreadable address to a refused send, ends as a logged line and
// false.
bool KyvernEthernetExplorer::sendOneMultiCast(int type, const std::string& target, const std::string& interface) {
    logger_.information("--- Call KyvernEthernetExplorer::sendOneMultiCast()");
    logger_.information("--- Target          : " + target);
    logger_.information("--- Type            : " + std::to_string(type));
    logger_.information("--- Interface       : " + interface);
    logger_.information("--- MultiCast Group : " + group_);
    logger_.information("--- MultiCast Port  : " + std::to_string(udpPort_));
    logger_.information("--- MultiCast TTL   : " + std::to_string(ttl_));
    logger_.information("--- TCP Port        : " + std::to_string(tcpPort_));
    try {
        const Poco::Net::IPAddress local(interface);
        Poco::Net::DatagramSocket socket(local.family());
        // The datagram also leaves from udpPort_, not from a port the system picks. Without
        // address reuse, the bind fails if another socket holds that address and port.
        socket.bind(Poco::Net::SocketAddress(local, static_cast<Poco::UInt16>(udpPort_)), false);
        socket.setOption(IPPROTO_IP, IP_MULTICAST_TTL, static_cast<unsigned char>(ttl_));
        // The bound address alone does not choose the interface a multicast leaves by.
        socket.setOption(IPPROTO_IP, IP_MULTICAST_IF, local);
        // Any type other than kDiscoveryType is sent as a wake-up.
        const std::string datagram =
            type == kDiscoveryType ? DiscoveryRequest(static_cast<uint16_t>(tcpPort_)) : WakeUpDatagram(target);
        logger_.information("sending MultiCast socket");
        const int sent = socket.sendTo(datagram.data(), static_cast<int>(datagram.size()),
                                       Poco::Net::SocketAddress(group_, static_cast<Poco::UInt16>(udpPort_)));
        socket.close();
        // True means that the whole datagram was handed to the network, 3 bytes for a discovery
        // request; it does not show that a printer received it.
        return sent == static_cast<int>(datagram.size());
    } catch (const Poco::Exception&) {
        logger_.information("WARNING sendMultiCast() : operation failed - interface skipped");
        return false;
    }
}

} // namespace kyvdiscovery
