#pragma once
// HKLM "SYSTEM\CurrentControlSet\Control\Print\Monitors\Standard TCP/IP Port\Ports": one key per port of the
// TCP monitor, answered from the ports table. Values: "IPAddress" (the address's host when it is a numeric
// address, else empty), "HostName" (the host when it is a name, else empty), "PortNumber" (9100 unless the
// address names another), "Protocol" (1, raw), "Version" (1). Writing "IPAddress", "HostName" or
// "PortNumber" changes the port's address.
#include "platform/IRegistryKeyProvider.h"

namespace platform {
namespace spooler {

constexpr const char* kTcpPortsRegistryPath =
    "SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\Standard TCP/IP Port\\Ports";

class TcpPortKeyProvider : public registry::IRegistryKeyProvider {
public:
    uint32_t KeyExists(const std::string& path) override;
    uint32_t EnumSubKeys(const std::string& path, std::vector<std::string>* names) override;
    uint32_t EnumValues(const std::string& path, std::vector<std::string>* names) override;
    uint32_t GetValue(const std::string& path, const std::string& name, registry::ValueType* type,
                      std::vector<uint8_t>* data) override;
    uint32_t SetValue(const std::string& path, const std::string& name, registry::ValueType type,
                      const std::vector<uint8_t>& data) override;
};

// Splits "host[:port]" ("[v6]:port" too); the port is 9100 when none is given. False for an empty host or a
// port that is not a number from 1 to 65535.
bool SplitTcpAddress(const std::string& address, std::string* host, uint32_t* port);

} // namespace spooler
} // namespace platform
