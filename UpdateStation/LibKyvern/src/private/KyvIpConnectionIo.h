#pragma once
// The TCP transport: a printer at "socket://" host [":" port] (9100 when none is given). Each exchange has a
// connection of its own: a write connects when no connection is held, the following read half-closes it,
// takes the printer's answer up to its close (or the time-out, or a full buffer) and closes it. A printer
// that closes the connection without a byte fails the read at once.
//
// Not thread-safe: one transport serves one thread at a time.
#include "KyvConnectionIo.h"

#include <cstdint>
#include <string>

namespace kyvio {

class KyvIpConnectionIo : public KyvConnectionIo {
public:
    static constexpr uint16_t kDefaultPort = 9100;
    static constexpr int kConnectTimeoutMs = 5000;

    explicit KyvIpConnectionIo(const std::string& uri);
    ~KyvIpConnectionIo() override;

    std::u16string name() const override;
    int portType() const override { return 1; }
    // Records that the caller opened the transport; no network activity.
    bool open() override;
    bool isOpen() const override { return opened_; }
    void close() override;

    const std::string& host() const { return host_; }
    const std::string& ip() const { return ip_; }
    uint16_t port() const { return port_; }

protected:
    int internalRead(uint8_t* buffer, int maxSize, int timeout) override;
    int internalWrite(const uint8_t* data, int size, int timeout) override;

private:
    // Connects when no socket is held; whether one is held afterwards.
    bool connectSocket();
    void closeSocket();

    std::string host_;
    std::string ip_;
    int socket_ = -1;
    uint16_t port_ = kDefaultPort;
    bool opened_ = false;
};

} // namespace kyvio
