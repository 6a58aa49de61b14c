#pragma once
// What the printer tells a host that multicast a discovery request, and how it misbehaves on request.
#include <cstdint>
#include <string>

namespace kyvemu {

struct DiscoveryIdentity {
    int version = 2; // 1 ends after the DHCP field, 2 adds the OEM code
    uint16_t productId = 3;
    std::string productName = "Kyvern Oravin";
    std::string serialNumber = "K0A1B2C3D4";
    std::string hostName = "KYV-0A1B2C";
    uint8_t ipAddress[4] = {192, 168, 0, 50};
    bool dhcp = true;
    uint8_t oem = 0;

    // How the printer answers a request: "normal"; "bad" (a description of version 3, which a host rejects);
    // "split" (the description in two pieces, 200 ms apart); "silent" (connects and sends nothing until the
    // host closes, at most 30 s); "late" (connects only after lateMs).
    std::string answer = "normal";
    int lateMs = 0;

    // The description bytes: length byte and data for every field, texts zero-terminated inside their field.
    // With bad, the version field says 3.
    std::string Description(bool bad) const;
};

} // namespace kyvemu
