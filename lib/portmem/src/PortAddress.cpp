/*
 * Turns text into a PortAddress and back. Both parsers fill a local object and copy it to *address
 * only at the end, so a failed parse leaves the caller's address as it was and only sets *error.
 * ParseTcp cuts the text into host and port, then has the two helpers check the characters and the
 * range. Nothing is resolved or opened here.
 */
#include "PortAddress.h"

#include "platform/WinError.h"

#include <cctype>

namespace portmem {

namespace {

bool ParsePort(const std::string& text, uint16_t* port) {
    // At most five digits keep value at 99999 or less, so it cannot overflow before the range
    // test; "65536" passes here and fails there.
    if (text.empty() || text.size() > 5) {
        return false;
    }
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value == 0 || value > 65535) {
        return false;
    }
    *port = static_cast<uint16_t>(value);
    return true;
}

bool IsHostText(const std::string& host, bool bracketed) {
    if (host.empty() || host.size() > 253) {
        return false;
    }
    for (unsigned char c : host) {
        // A colon or percent sign passes only inside brackets, where an IPv6 address and its zone
        // need them.
        const bool ok = std::isalnum(c) || c == '.' || c == '-' || c == '_' || (bracketed && (c == ':' || c == '%'));
        if (!ok) {
            return false;
        }
    }
    return true;
}

} // namespace

bool PortAddress::ParseTcp(const std::string& text, PortAddress* address, uint32_t* error) {
    PortAddress result;
    result.kind = Kind::Tcp;
    std::string host;
    std::string port;
    bool bracketed = false;
    if (!text.empty() && text[0] == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos) {
            *error = platform::kErrorInvalidParameter;
            return false;
        }
        bracketed = true;
        // For "[::1]:6101" close is 4, so the host is the 3 characters "::1" and rest is ":6101".
        host = text.substr(1, close - 1);
        const std::string rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':') {
                *error = platform::kErrorInvalidParameter;
                return false;
            }
            port = rest.substr(1);
            if (port.empty()) {
                *error = platform::kErrorInvalidParameter;
                return false;
            }
        }
    } else {
        // The first colon splits, so a bare "fe80::1" gives the port text ":1", which ParsePort
        // refuses: IPv6 needs the brackets.
        const size_t colon = text.find(':');
        host = text.substr(0, colon);
        if (colon != std::string::npos) {
            port = text.substr(colon + 1);
            if (port.empty()) {
                *error = platform::kErrorInvalidParameter;
                return false;
            }
        }
    }
    // An empty port here means that none was given, and result.port keeps its default.
    if (!IsHostText(host, bracketed) || (!port.empty() && !ParsePort(port, &result.port))) {
        *error = platform::kErrorInvalidParameter;
        return false;
    }
    result.host = host;
    *address = result;
    return true;
}

bool PortAddress::ParseDeviceNode(const std::string& text, PortAddress* address, uint32_t* error) {
    if (text.size() < 2 || text[0] != '/' || text.find('\0') != std::string::npos) {
        *error = platform::kErrorInvalidParameter;
        return false;
    }
    PortAddress result;
    result.kind = Kind::DeviceNode;
    result.devicePath = text;
    *address = result;
    return true;
}

std::string PortAddress::ToString() const {
    if (kind == Kind::DeviceNode) {
        return devicePath;
    }
    // The brackets go back on, so that the text can be parsed by ParseTcp again.
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

} // namespace portmem
