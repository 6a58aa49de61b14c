// Addresses of printer links: the accepted forms, the default port, and what names nothing.
#include "PortAddress.h"

#include "platform/WinError.h"

#include <gtest/gtest.h>

using portmem::PortAddress;

TEST(PortmemPortAddressTest, TcpAddresses) {
    // The host and port of a row are compared only when ok is true; in rejected rows they are mere
    // fillers.
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        uint16_t port;
    };
    // Text without a port gets 9100, and a given port must lie in 1 to 65535, so 65535 passes
    // while 0 and 65536 fail. IPv6 needs brackets, which the parsed host loses: "[::1]:9200" gives
    // "::1" and 9200, but a bare "::1" is refused.
    const Case cases[] = {
        {"10.0.0.5", true, "10.0.0.5", 9100},
        {"10.0.0.5:6101", true, "10.0.0.5", 6101},
        {"printer-7.local:1", true, "printer-7.local", 1},
        {"127.0.0.9:65535", true, "127.0.0.9", 65535},
        {"[::1]:9200", true, "::1", 9200},
        {"[fe80::1%eth0]", true, "fe80::1%eth0", 9100},
        {"", false, "", 0},
        {":9100", false, "", 0},
        {"host:", false, "", 0},
        {"host:0", false, "", 0},
        {"host:65536", false, "", 0},
        {"host:12a", false, "", 0},
        {"host:1:2", false, "", 0},
        {"two words", false, "", 0},
        {"host/path", false, "", 0},
        {"[::1", false, "", 0},
        {"[::1]9100", false, "", 0},
        {"[::1]:", false, "", 0},
        {"::1", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PortAddress address;
        uint32_t error = 0;
        // A wrong result ends the whole test here, as the checks below depend on which way the
        // parse went.
        ASSERT_EQ(PortAddress::ParseTcp(c.text, &address, &error), c.ok);
        if (c.ok) {
            EXPECT_EQ(address.kind, PortAddress::Kind::Tcp);
            EXPECT_EQ(address.host, c.host);
            EXPECT_EQ(address.port, c.port);
        } else {
            EXPECT_EQ(error, platform::kErrorInvalidParameter);
        }
    }
    // ToString puts the brackets back and writes the default port out, so "[::1]" comes back as
    // "[::1]:9100".
    PortAddress v6;
    uint32_t error = 0;
    ASSERT_TRUE(PortAddress::ParseTcp("[::1]", &v6, &error));
    EXPECT_EQ(v6.ToString(), "[::1]:9100");
}

TEST(PortmemPortAddressTest, DeviceNodes) {
    PortAddress address;
    uint32_t error = 0;
    ASSERT_TRUE(PortAddress::ParseDeviceNode("/dev/usb/lp0", &address, &error));
    EXPECT_EQ(address.kind, PortAddress::Kind::DeviceNode);
    EXPECT_EQ(address.ToString(), "/dev/usb/lp0");
    // A node must be an absolute path to something below the root: "/" alone fails, as does a
    // relative path or a bare port name.
    for (const char* bad : {"", "/", "dev/usb/lp0", "USB001"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(PortAddress::ParseDeviceNode(bad, &address, &error));
        EXPECT_EQ(error, platform::kErrorInvalidParameter);
    }
}
