/*
 * Answers registry calls for the TCP monitor's ports straight from the ports table, keeping no
 * state of its own. An empty path is the root key and a non-empty one is a port name, which
 * TcpPort resolves to its record before anything else happens. Reads derive the values from the
 * record's single address string through SplitTcpAddress. Writes split that string, replace the
 * host or the port number, and store the joined result.
 */
#include "TcpPortKeyProvider.h"

#include "RegistryValueBytes.h"

#include "platform/Spooler.h"

#include <arpa/inet.h>

namespace platform {
namespace spooler {

namespace {

using registry::ValueType;

constexpr uint32_t kDefaultTcpPort = 9100;

const char* const kValueNames[] = {"Protocol", "Version", "HostName", "IPAddress", "PortNumber"};

// The buffer holds 16 bytes, the size of an IPv6 address, so it fits either family. The host must
// come without brackets, as SplitTcpAddress leaves it.
bool IsNumericHost(const std::string& host) {
    unsigned char buffer[16];
    return ::inet_pton(AF_INET, host.c_str(), buffer) == 1 || ::inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

uint32_t TcpPort(const std::string& name, PortRecord* port) {
    // Port keys have no keys below them, so a deeper path is refused without a table lookup.
    if (name.empty() || name.find('\\') != std::string::npos) {
        return kErrorFileNotFound;
    }
    uint32_t error = GetPortRecord(name, port);
    if (error != kErrorSuccess) {
        return error;
    }
    // A port of another monitor looks the same as a missing one.
    return EqualsNoCase(port->monitor, kMonitorTcp) ? kErrorSuccess : kErrorFileNotFound;
}

// Inverse of SplitTcpAddress: a host with a colon gets brackets so that its own colons can't be
// taken for the port separator. "fe80::1" with 9101 becomes "[fe80::1]:9101", and with 9100 just
// "[fe80::1]".
std::string JoinAddress(const std::string& host, uint32_t port) {
    std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return port == kDefaultTcpPort ? shown : shown + ":" + std::to_string(port);
}

} // namespace

bool SplitTcpAddress(const std::string& address, std::string* host, uint32_t* port) {
    std::string rest = address;
    *port = kDefaultTcpPort;
    std::string portText;
    if (!rest.empty() && rest.front() == '[') {
        size_t close = rest.find(']');
        if (close == std::string::npos) {
            return false;
        }
        *host = rest.substr(1, close - 1);
        // For "[::1]:9101" the bracket closes at index 4, index 5 must be the colon, and the port
        // text starts at 6. With nothing after the bracket the default port stays.
        if (close + 1 < rest.size()) {
            if (rest[close + 1] != ':') {
                return false;
            }
            portText = rest.substr(close + 2);
        }
    } else {
        size_t colon = rest.find(':');
        // More than one colon without brackets: a bare IPv6 address.
        if (colon != std::string::npos && rest.find(':', colon + 1) == std::string::npos) {
            *host = rest.substr(0, colon);
            portText = rest.substr(colon + 1);
        } else {
            *host = rest;
        }
    }
    if (host->empty()) {
        return false;
    }
    if (!portText.empty()) {
        uint32_t value = 0;
        for (char c : portText) {
            // Testing value before it is multiplied keeps it from overflowing on long digit
            // strings: it enters the step at 65535 at most. "70000" passes the loop and is refused
            // by the range check after it.
            if (c < '0' || c > '9' || value > 65535) {
                return false;
            }
            value = value * 10 + static_cast<uint32_t>(c - '0');
        }
        if (value == 0 || value > 65535) {
            return false;
        }
        *port = value;
    }
    return true;
}

uint32_t TcpPortKeyProvider::KeyExists(const std::string& path) {
    if (path.empty()) {
        return kErrorSuccess;
    }
    PortRecord port;
    return TcpPort(path, &port);
}

uint32_t TcpPortKeyProvider::EnumSubKeys(const std::string& path, std::vector<std::string>* names) {
    names->clear();
    // A port key has no subkeys, so the list stays empty and the result only tells whether the
    // port exists.
    if (!path.empty()) {
        PortRecord port;
        return TcpPort(path, &port);
    }
    std::vector<PortRecord> ports;
    uint32_t error = EnumPortRecords(&ports);
    for (const PortRecord& port : ports) {
        if (EqualsNoCase(port.monitor, kMonitorTcp)) {
            names->push_back(port.name);
        }
    }
    return error;
}

uint32_t TcpPortKeyProvider::EnumValues(const std::string& path, std::vector<std::string>* names) {
    names->clear();
    if (path.empty()) {
        return kErrorSuccess;
    }
    PortRecord port;
    uint32_t error = TcpPort(path, &port);
    if (error == kErrorSuccess) {
        names->assign(std::begin(kValueNames), std::end(kValueNames));
    }
    return error;
}

uint32_t TcpPortKeyProvider::GetValue(const std::string& path, const std::string& name, ValueType* type,
                                      std::vector<uint8_t>* data) {
    PortRecord port;
    uint32_t error = TcpPort(path, &port);
    if (error != kErrorSuccess) {
        return error;
    }
    std::string host;
    uint32_t number = kDefaultTcpPort;
    // A failed split can leave a host behind: "printer:abc" sets "printer" before its port text is
    // refused. Clearing it makes both host values read as empty, while the number is still 9100.
    if (!SplitTcpAddress(port.address, &host, &number)) {
        host.clear();
    }
    bool numeric = IsNumericHost(host);
    if (EqualsNoCase(name, "IPAddress")) {
        *type = ValueType::String;
        *data = StringValueBytes(numeric ? host : std::string());
    } else if (EqualsNoCase(name, "HostName")) {
        *type = ValueType::String;
        *data = StringValueBytes(numeric ? std::string() : host);
    } else if (EqualsNoCase(name, "PortNumber")) {
        *type = ValueType::Dword;
        *data = DwordValueBytes(number);
    } else if (EqualsNoCase(name, "Protocol") || EqualsNoCase(name, "Version")) {
        *type = ValueType::Dword;
        *data = DwordValueBytes(1);
    } else {
        return kErrorFileNotFound;
    }
    return kErrorSuccess;
}

uint32_t TcpPortKeyProvider::SetValue(const std::string& path, const std::string& name, ValueType type,
                                      const std::vector<uint8_t>& data) {
    PortRecord port;
    uint32_t error = TcpPort(path, &port);
    if (error != kErrorSuccess) {
        return error;
    }
    std::string host;
    uint32_t number = kDefaultTcpPort;
    SplitTcpAddress(port.address, &host, &number);
    if (EqualsNoCase(name, "IPAddress") || EqualsNoCase(name, "HostName")) {
        if (type != ValueType::String && type != ValueType::ExpandString) {
            return kErrorInvalidParameter;
        }
        std::string text = StringFromValueBytes(data);
        if (text.empty()) {
            return kErrorSuccess; // the other of the two values names the host
        }
        host = text;
    } else if (EqualsNoCase(name, "PortNumber")) {
        if (type != ValueType::Dword || data.size() != 4) {
            return kErrorInvalidParameter;
        }
        // The bytes are little-endian: 8D 23 00 00 gives 9101. The top byte is widened to unsigned
        // before its shift, since a signed int could not hold 0x80 or more there.
        number =
            static_cast<uint32_t>(data[0] | (data[1] << 8) | (data[2] << 16)) | (static_cast<uint32_t>(data[3]) << 24);
        if (number == 0 || number > 65535) {
            return kErrorInvalidParameter;
        }
    } else {
        return kErrorAccessDenied; // not kept in the ports table
    }
    port.address = JoinAddress(host, number);
    return AddPortRecord(port, true);
}

} // namespace spooler
} // namespace platform
