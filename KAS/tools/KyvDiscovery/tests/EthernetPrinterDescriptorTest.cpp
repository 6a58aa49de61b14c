/*
 * Checks the bytes exchanged with printers and the line printed from them. The cases start from
 * one valid version 2 description, kVersion2, and change, cut or rebuild it with small helpers
 * that work on copies, so the original stays intact between cases. The tests go from judging and
 * decoding, through truncated and random input, to the printed line, and end with the two
 * datagrams the tool sends.
 */
#include "DiscoveryDatagrams.h"
#include "EthernetPrinterDescriptor.h"
#include "PrinterLine.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using kyvdiscovery::EthernetPrinterDescriptor;
using Bytes = std::vector<unsigned char>;

// 02 00 02 | 02 00 07 | 04 "ABC" 00 | 03 "12" 00 | 03 "hn" 00 | 04 C0 A8 01 0A | 01 01 | 01 05
const Bytes kVersion2 = {0x02, 0x00, 0x02, 0x02, 0x00, 0x07, 0x04, 0x41, 0x42, 0x43, 0x00, 0x03, 0x31, 0x32,
                         0x00, 0x03, 0x68, 0x6E, 0x00, 0x04, 0xC0, 0xA8, 0x01, 0x0A, 0x01, 0x01, 0x01, 0x05};

// The version is a two-byte number, high byte first, behind its length byte. Offset 2 is the low
// byte, so the value 1 turns 02 00 02 into 02 00 01.
Bytes WithVersion(Bytes bytes, unsigned char version) {
    bytes[2] = version;
    return bytes;
}

// Keeps the first count bytes. A count above the size would pad with zeros instead of cutting.
Bytes Cut(Bytes bytes, size_t count) {
    bytes.resize(count);
    return bytes;
}

// at() throws for an offset outside the description, so a wrong offset in a case cannot pass
// unnoticed.
Bytes Changed(Bytes bytes, size_t offset, unsigned char value) {
    bytes.at(offset) = value;
    return bytes;
}

// The text fields replaced, in a version-1 description.
Bytes Version1WithTexts(const Bytes& name, const Bytes& serial, const Bytes& host) {
    // Version 1 and product id 7, the id the table test expects of accepted descriptions.
    Bytes bytes = {0x02, 0x00, 0x01, 0x02, 0x00, 0x07};
    for (const Bytes* text : {&name, &serial, &host}) {
        // The length counts the bytes as given, with the ending null only if the caller put one
        // there. A text must not exceed 255 bytes, or the cast would shorten its length.
        bytes.push_back(static_cast<unsigned char>(text->size()));
        bytes.insert(bytes.end(), text->begin(), text->end());
    }
    const Bytes tail = {0x04, 10, 0, 0, 1, 0x01, 0x01};
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

// One description and what it must decode to. A rejected one must leave its texts empty and its
// numbers zero.
struct DescriptionCase {
    const char* what;
    Bytes bytes;
    int version; // 0: rejected
    std::string productName;
    std::string serialNumber;
    std::string hostName;
    std::string ipAddress;
    bool dhcp;
    int oem;
};

TEST(EthernetPrinterDescriptorTest, JudgesAndDecodesDescriptions) {
    // Offsets into kVersion2: the length bytes stand at 0 (version), 3 (product id), 6 (name), 19
    // (address), 24 (DHCP) and 26 (OEM). Cutting to 26 bytes therefore drops the OEM field, 27
    // leaves its length without a value, and 25 does the same to the DHCP field. A text ends at
    // its first null or at its length, so {0, 'x'} decodes as empty. A DHCP byte of 2 is accepted
    // but reads as false.
    const std::vector<DescriptionCase> cases = {
        {"version 2", kVersion2, 2, "ABC", "12", "hn", "192.168.1.10", true, 5},
        {"version 1 without OEM", Cut(WithVersion(kVersion2, 1), 26), 1, "ABC", "12", "hn", "192.168.1.10", true, 0},
        {"version 1, trailing bytes ignored", WithVersion(kVersion2, 1), 1, "ABC", "12", "hn", "192.168.1.10", true, 0},
        {"version 2 cut after the DHCP field", Cut(kVersion2, 26), 0, "", "", "", "", false, 0},
        {"version 2 cut inside the OEM field", Cut(kVersion2, 27), 0, "", "", "", "", false, 0},
        {"version 3", WithVersion(kVersion2, 3), 0, "", "", "", "", false, 0},
        {"version 0", WithVersion(kVersion2, 0), 0, "", "", "", "", false, 0},
        {"first byte not 2", Changed(kVersion2, 0, 3), 0, "", "", "", "", false, 0},
        {"address length 3", Changed(kVersion2, 19, 3), 0, "", "", "", "", false, 0},
        {"product id length 1", Changed(kVersion2, 3, 1), 0, "", "", "", "", false, 0},
        {"text length 0", Changed(kVersion2, 6, 0), 0, "", "", "", "", false, 0},
        {"DHCP byte 2", Changed(kVersion2, 25, 2), 2, "ABC", "12", "hn", "192.168.1.10", false, 5},
        {"unterminated text", Version1WithTexts({'A', 'B', 'C'}, {'1'}, {'h', 0}), 1, "ABC", "1", "h", "10.0.0.1", true,
         0},
        {"empty text", Version1WithTexts({0}, {'1', 0}, {0, 'x'}), 1, "", "1", "", "10.0.0.1", true, 0},
        {"nothing received", {}, 0, "", "", "", "", false, 0},
        {"one byte", {0x02}, 0, "", "", "", "", false, 0},
        {"last field one byte short", Cut(WithVersion(kVersion2, 1), 25), 0, "", "", "", "", false, 0},
    };
    for (const DescriptionCase& c : cases) {
        SCOPED_TRACE(c.what);
        const EthernetPrinterDescriptor d(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(d.version, c.version);
        EXPECT_EQ(d.getProductName(), c.productName);
        EXPECT_EQ(d.getSerialNumber(), c.serialNumber);
        EXPECT_EQ(d.getHostName(), c.hostName);
        EXPECT_EQ(d.getIpAddress(), c.ipAddress);
        EXPECT_EQ(d.dhcp, c.dhcp);
        EXPECT_EQ(d.oem, c.oem);
        EXPECT_EQ(d.productId, c.version != 0 ? 7u : 0u);
    }
}

TEST(EthernetPrinterDescriptorTest, TruncatedAndRandomDescriptionsStayInBounds) {
    // Every prefix, in a buffer of exactly its size, so that a read past the count is caught by the sanitizer.
    for (size_t n = 0; n <= kVersion2.size(); ++n) {
        const std::vector<unsigned char> exact(kVersion2.begin(), kVersion2.begin() + static_cast<long>(n));
        // For no bytes the pointer is null, which the constructor must accept together with a
        // count of 0.
        const EthernetPrinterDescriptor d(exact.empty() ? nullptr : exact.data(), n);
        // Only the full 28 bytes make a valid version 2 description.
        EXPECT_EQ(d.version, n == kVersion2.size() ? 2 : 0) << n;
    }
    // The fixed seed gives the same 20000 inputs on each run, so a failure can be repeated.
    std::mt19937 random(20141);
    for (int round = 0; round < 20000; ++round) {
        // 0 to 512 bytes, the range that one receive of a connection can deliver.
        std::vector<unsigned char> bytes(random() % 513);
        for (unsigned char& b : bytes) {
            // Small values often, so that lengths and versions line up now and then.
            b = static_cast<unsigned char>(random() % 4 == 0 ? random() % 256 : random() % 6);
        }
        const EthernetPrinterDescriptor d(bytes.data(), bytes.size());
        EXPECT_TRUE(d.version == 0 || d.version == 1 || d.version == 2);
        // A text's length is a single byte, so 255 is its upper bound.
        EXPECT_LE(d.getProductName().size(), 255u);
    }
}

TEST(EthernetPrinterDescriptorTest, PrinterLineOfBothVersions) {
    const EthernetPrinterDescriptor v2(kVersion2.data(), kVersion2.size());
    EXPECT_EQ(kyvdiscovery::PrinterLine(v2), "###> VERSION:2|PID:7|PN:ABC|SN:12|HN:hn|IP:192.168.1.10|DHCP:1|OEM:5");
    // Clears the DHCP byte while the buffer is still whole, then sets version 1 and cuts off the
    // OEM field.
    const Bytes v1Bytes = Cut(WithVersion(Changed(kVersion2, 25, 0), 1), 26);
    const EthernetPrinterDescriptor v1(v1Bytes.data(), v1Bytes.size());
    EXPECT_EQ(kyvdiscovery::PrinterLine(v1), "###> VERSION:1|PID:7|PN:ABC|SN:12|HN:hn|IP:192.168.1.10|DHCP:0");
}

TEST(EthernetPrinterDescriptorTest, ControlBytesOfANameCannotForgeALine) {
    // Printed raw, the newline would start a second line that looks like a printer's own.
    const std::string forged = "x\n###> VERSION:2|PID:1";
    const Bytes bytes = Version1WithTexts(Bytes(forged.begin(), forged.end()), {'1'}, {'h', 0x7F, 0x1B});
    const EthernetPrinterDescriptor d(bytes.data(), bytes.size());
    ASSERT_EQ(d.version, 1);
    EXPECT_EQ(kyvdiscovery::PrinterLine(d),
              "###> VERSION:1|PID:7|PN:x\\x0A###> VERSION:2|PID:1|SN:1|HN:h\\x7F\\x1B|IP:10.0.0.1|DHCP:1");
}

// A request is the type byte 1 and the call-back port, high byte first: 9100 is 0x238C, sent as 23
// 8C. A wake-up is the type byte 0, the host name and a null. The expected strings are built with
// an explicit length, because a null byte would otherwise end them early.
TEST(DiscoveryDatagramsTest, RequestAndWakeUpBytes) {
    EXPECT_EQ(kyvdiscovery::DiscoveryRequest(9100), std::string("\x01\x23\x8C", 3));
    EXPECT_EQ(kyvdiscovery::DiscoveryRequest(65535), std::string("\x01\xFF\xFF", 3));
    EXPECT_EQ(kyvdiscovery::WakeUpDatagram("abc"), std::string("\x00\x61\x62\x63\x00", 5));
    EXPECT_EQ(kyvdiscovery::WakeUpDatagram(""), std::string("\x00\x00", 2));
}

} // namespace
