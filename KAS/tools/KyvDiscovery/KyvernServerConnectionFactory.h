#pragma once
// Makes one KyvernServerConnection for every call-back the server accepts, each with the same reply handler.
#include "KyvernServerConnection.h"

#include <Poco/Net/TCPServerConnectionFactory.h>

namespace kyvdiscovery {

class KyvernServerConnectionFactory : public Poco::Net::TCPServerConnectionFactory {
public:
    explicit KyvernServerConnectionFactory(ReplyHandler handler);
    ~KyvernServerConnectionFactory() override;

    // Called on the server's accepting thread; the server owns the connection returned.
    Poco::Net::TCPServerConnection* createConnection(const Poco::Net::StreamSocket& socket) override;

private:
    ReplyHandler handler_;
};

} // namespace kyvdiscovery
