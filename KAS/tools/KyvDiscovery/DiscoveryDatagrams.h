#pragma once
// The two datagrams a host multicasts to the printers.
#include <cstdint>
#include <string>

namespace kyvdiscovery {

// Message types, the first byte of each datagram.
constexpr unsigned char kWakeUpType = 0x00;
constexpr unsigned char kDiscoveryType = 0x01;

// Discovery request: 0x01 and the call-back TCP port, big-endian (3 bytes).
std::string DiscoveryRequest(uint16_t tcpPort);

// Wake-up: 0x00, the host name as typed, 0x00 (an empty name wakes every printer).
std::string WakeUpDatagram(const std::string& hostName);

} // namespace kyvdiscovery
