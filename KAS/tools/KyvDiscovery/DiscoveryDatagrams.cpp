/*
 * Builds the multicast payloads byte by byte, so their layout does not depend on the host's byte
 * order.
 */
#include "DiscoveryDatagrams.h"

namespace kyvdiscovery {

// Port 9100 is 0x238C, giving 01 23 8C.
std::string DiscoveryRequest(uint16_t tcpPort) {
    std::string datagram;
    datagram.push_back(static_cast<char>(kDiscoveryType));
    datagram.push_back(static_cast<char>((tcpPort >> 8) & 0xFF));
    datagram.push_back(static_cast<char>(tcpPort & 0xFF));
    return datagram;
}

std::string WakeUpDatagram(const std::string& hostName) {
    std::string datagram;
    datagram.push_back(static_cast<char>(kWakeUpType));
    datagram += hostName;
    datagram.push_back('\0');
    return datagram;
}

} // namespace kyvdiscovery
