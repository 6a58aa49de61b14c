#pragma once
// Where a printer link goes: a TCP endpoint ("host", "host:port", "[v6]:port"; port 9100 by default) or a
// device node path (a USB printer-class node such as /dev/usb/lp0).
#include <cstdint>
#include <string>

namespace portmem {

constexpr uint16_t kDefaultTcpPort = 9100;

struct PortAddress {
    enum class Kind { Tcp, DeviceNode };
    Kind kind = Kind::Tcp;
    std::string host; // Tcp: host name or address, without brackets
    uint16_t port = kDefaultTcpPort;
    std::string devicePath; // DeviceNode: absolute path

    // Parses a TCP address. False (with *error 87) for an empty host, an empty or non-numeric port, a port of
    // 0 or above 65535, or characters no host name holds (spaces, controls, '/').
    static bool ParseTcp(const std::string& text, PortAddress* address, uint32_t* error);

    // A device node path (absolute, no NUL). False with *error 87 otherwise.
    static bool ParseDeviceNode(const std::string& text, PortAddress* address, uint32_t* error);

    // "host:port" or the device path, for log lines.
    std::string ToString() const;
};

} // namespace portmem
