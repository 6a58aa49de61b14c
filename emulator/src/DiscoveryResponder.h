#pragma once
// The printer side of network discovery: joins the discovery multicast group on one interface, journals every
// discovery request and wake-up with the TTL it arrived with, and answers a request by connecting back to its
// sender on the port the request names and sending the printer's description (DiscoveryIdentity). The
// printer's own TCP listener is not involved.
//
// Thread safety: Initialize, Start and Stop from the owning thread; the receiver and the call-backs run on
// threads of their own, which Stop ends (a silent or late call-back within its next wait) and joins.
#include "EventFd.h"

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kyvemu {

class Journal;
class PrinterState;

class DiscoveryResponder {
public:
    static constexpr const char* kGroup = "224.75.89.86";
    static constexpr uint16_t kPort = 9100;

    DiscoveryResponder(PrinterState& state, Journal& journal);
    ~DiscoveryResponder();
    DiscoveryResponder(const DiscoveryResponder&) = delete;
    DiscoveryResponder& operator=(const DiscoveryResponder&) = delete;

    // Binds the group's UDP port and joins the group on the interface with the IPv4 address interfaceAddress.
    // False with *error.
    bool Initialize(const std::string& interfaceAddress, std::string* error);
    bool Start();
    void Stop();

private:
    void Receive();
    void HandleDatagram(const std::string& bytes, int ttl, uint32_t sourceAddress, uint16_t sourcePort);
    void CallBack(uint32_t address, uint16_t port);

    PrinterState& state_;
    Journal& journal_;
    EventFd stop_;
    int fd_ = -1;
    std::thread receiver_;
    std::mutex callBacksMutex_;
    std::vector<std::thread> callBacks_;
};

} // namespace kyvemu
