#pragma once
// One printer's description as it arrived on a call-back connection, judged and decoded.
//
// The description is a run of fields, each a length byte L followed by L data bytes: version (2, big-endian,
// 1 or 2), product id (2, big-endian), product name, serial number and host name (1 to 255 each, text up to
// the first zero byte or the field's end), IPv4 address (4), DHCP flag (1, on when the byte is 1) and, in
// version 2 only, the OEM code (1). Bytes after the last field are ignored. A description that breaks any of
// these rules is rejected whole: version 0 and every other field empty.
#include <cstddef>
#include <cstdint>
#include <string>

namespace kyvdiscovery {

class EthernetPrinterDescriptor {
public:
    // Judges the count bytes of data (null only with count 0). Never throws and never reads past count.
    EthernetPrinterDescriptor(const unsigned char* data, size_t count);
    virtual ~EthernetPrinterDescriptor();

    // 1 or 2 for an accepted description, 0 for a rejected one.
    int version = 0;
    unsigned int productId = 0;
    bool dhcp = false;
    int oem = 0; // 0 in version 1

    std::string getProductName() const { return productName_; }
    std::string getSerialNumber() const { return serialNumber_; }
    std::string getHostName() const { return hostName_; }
    // Dotted form, for example "192.168.1.10".
    std::string getIpAddress() const { return ipAddress_; }

private:
    bool decode(const unsigned char* data, size_t count);
    void reset();

    std::string productName_;
    std::string serialNumber_;
    std::string hostName_;
    std::string ipAddress_;
};

} // namespace kyvdiscovery
