/*
 * Wraps an accepted socket in a new KyvernServerConnection that gets its own copy of the reply
 * handler, after logging that a connection is about to be made.
 */
#include "KyvernServerConnectionFactory.h"

#include "LoggerName.h"

#include <Poco/Logger.h>

namespace kyvdiscovery {

KyvernServerConnectionFactory::KyvernServerConnectionFactory(ReplyHandler handler) : handler_(std::move(handler)) {}

KyvernServerConnectionFactory::~KyvernServerConnectionFactory() = default;

Poco::Net::TCPServerConnection* KyvernServerConnectionFactory::createConnection(const Poco::Net::StreamSocket& socket) {
    Poco::Logger::get(kLoggerName).information("... create new connection");
    return new KyvernServerConnection(socket, handler_);
}

} // namespace kyvdiscovery
