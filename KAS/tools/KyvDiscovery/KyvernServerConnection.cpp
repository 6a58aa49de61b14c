/*
 * Handles one call-back from start to finish: run() waits a limited time for bytes, lets the
 * descriptor's constructor judge them, and hands an accepted description to the reply handler or
 * logs a rejection.
 */
#include "KyvernServerConnection.h"

#include "LoggerName.h"

#include <Poco/Exception.h>
#include <Poco/Timespan.h>

#include <memory>

namespace kyvdiscovery {

KyvernServerConnection::KyvernServerConnection(const Poco::Net::StreamSocket& socket, ReplyHandler handler)
    : Poco::Net::TCPServerConnection(socket), handler_(std::move(handler)), logger_(Poco::Logger::get(kLoggerName)) {}

KyvernServerConnection::~KyvernServerConnection() = default;

void KyvernServerConnection::run() {
    std::unique_ptr<EthernetPrinterDescriptor> descriptor;
    try {
        logger_.information("... new connection");
        unsigned char buffer[kMaxDescription];
        socket().setReceiveTimeout(Poco::Timespan(kDescriptionTimeoutSeconds, 0));
        const int received = socket().receiveBytes(buffer, kMaxDescription);
        // A count of 0, when the peer closes without sending, builds a descriptor from no bytes,
        // and its version stays 0.
        descriptor.reset(new EthernetPrinterDescriptor(buffer, received > 0 ? static_cast<size_t>(received) : 0));
        const std::string peer = socket().peerAddress().toString();
        if (descriptor->version != 0) {
            logger_.information("... Accept Connection from " + peer);
            // The handler owns the descriptor from here; release() keeps the unique_ptr from
            // deleting it a second time.
            handler_(descriptor.release());
        } else {
            logger_.information("... Reject Connection from " + peer);
        }
    } catch (const Poco::Exception& e) {
        logger_.error(e.displayText());
    } catch (const std::exception& e) {
        logger_.error(e.what());
    }
}

} // namespace kyvdiscovery
