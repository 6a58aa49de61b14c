#pragma once
// One call-back connection from a printer: one receive of at most 512 bytes, judged as a printer description.
// Nothing is ever written to the connection; it closes when run() returns.
#include "EthernetPrinterDescriptor.h"

#include <Poco/Logger.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/TCPServerConnection.h>

#include <functional>

namespace kyvdiscovery {

// Receives an accepted description and owns it from then on.
using ReplyHandler = std::function<void(EthernetPrinterDescriptor*)>;

// Largest description a printer sends.
constexpr int kMaxDescription = 512;
// How long a connection waits for its description. A printer that connects and stays silent is let go after
// this, so it holds neither a worker nor the end of the run.
constexpr long kDescriptionTimeoutSeconds = 5;

class KyvernServerConnection : public Poco::Net::TCPServerConnection {
public:
    KyvernServerConnection(const Poco::Net::StreamSocket& socket, ReplyHandler handler);
    ~KyvernServerConnection() override;

    // Runs on a worker thread of the server; catches and logs every failure.
    void run() override;

private:
    ReplyHandler handler_;
    Poco::Logger& logger_;
};

} // namespace kyvdiscovery
