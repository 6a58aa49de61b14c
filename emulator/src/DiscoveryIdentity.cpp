/*
 * Builds the description a printer sends to a host as a row of fields in fixed order, each a
 * length byte followed by its data.
 */
#include "DiscoveryIdentity.h"

namespace kyvemu {

namespace {

// The length goes into one byte, so data must not exceed 255 bytes.
void AddField(std::string* out, const std::string& data) {
    out->push_back(static_cast<char>(data.size()));
    *out += data;
}

std::string Text(const std::string& text) {
    // A field holds at most 255 bytes, the zero included.
    std::string field = text.substr(0, 254);
    field.push_back('\0');
    return field;
}

std::string BigEndian16(unsigned value) {
    return std::string{static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

} // namespace

std::string DiscoveryIdentity::Description(bool bad) const {
    std::string out;
    // With bad, this field goes out as 02 00 03, but the stored version still decides on the OEM
    // field.
    AddField(&out, BigEndian16(bad ? 3u : static_cast<unsigned>(version)));
    AddField(&out, BigEndian16(productId));
    AddField(&out, Text(productName));
    AddField(&out, Text(serialNumber));
    AddField(&out, Text(hostName));
    AddField(&out, std::string(reinterpret_cast<const char*>(ipAddress), 4));
    AddField(&out, std::string(1, dhcp ? '\x01' : '\x00'));
    if (version == 2) {
        AddField(&out, std::string(1, static_cast<char>(oem)));
    }
    return out;
}

} // namespace kyvemu
