#pragma once
// The printer wire over TCP: one connection kept open for the link's commands, and a second one for fresh
// statuses, on which each reading is a status request (one urgent, out-of-band byte) answered with the status.
#include "ITransport.h"
#include "PortAddress.h"

#include <sys/socket.h>
#include <vector>

namespace portmem {

// Upper bound of a connect, whatever the call's time-out (a printer that does not answer the connection).
constexpr int kConnectTimeoutMs = 5000;

class TcpTransport : public ITransport {
public:
    explicit TcpTransport(const PortAddress& address);
    ~TcpTransport() override;
    TcpTransport(const TcpTransport&) = delete;
    TcpTransport& operator=(const TcpTransport&) = delete;

    // Resolves the host (first time only) and connects to its addresses in turn. Errors: 67 not resolved,
    // 1225 refused, 1460 no answer within the bounds, 995 stopped.
    IoResult Open(const WaitContext& wait, uint32_t* error) override;
    bool IsOpen() const override { return fd_ >= 0; }
    void Close() override;
    void Finish(uint32_t boundMs) override;
    bool IsUsable() override;
    bool DiscardInput() override;
    IoResult Write(const uint8_t* data, size_t count, const WaitContext& wait, uint32_t* error) override;
    IoResult ReadSome(uint8_t* buffer, size_t size, size_t* received, const WaitContext& wait,
                      uint32_t* error) override;
    bool HasStatusChannel() const override { return true; }
    std::unique_ptr<ITransport> OpenStatusChannel(const WaitContext& wait, uint32_t* error) override;
    IoResult RequestStatus(const WaitContext& wait, uint32_t* error) override;
    std::string LockKey() const override;
    std::string Describe() const override { return address_.ToString(); }

private:
    struct Peer {
        sockaddr_storage address{};
        socklen_t length = 0;
    };

    bool Resolve(uint32_t* error);
    IoResult ConnectTo(const Peer& peer, const WaitContext& wait, uint32_t* error);
    // Sends all count bytes with the given send flags (MSG_OOB for the status request).
    IoResult Send(const uint8_t* data, size_t count, int flags, const WaitContext& wait, uint32_t* error);

    PortAddress address_;
    int fd_ = -1;
    std::vector<Peer> peers_; // the host's addresses, resolved once
    Peer connected_;          // the address that answered last
    std::string peerText_;    // numeric form of connected_, for the lock key
};

} // namespace portmem
