// The kyvern:// device URIs: every spooler printer name goes there and back; malformed URIs name none.
#include "DeviceUri.h"

#include <gtest/gtest.h>

using namespace kyvipp;

TEST(DeviceUriTest, NamesGoThereAndBack) {
    for (const std::string name : {"Virtual Card Printer", "a/b?c#d%e", "Imprimante \xC3\xA9t\xC3\xA9", "x"}) {
        std::string back;
        const std::string uri = DeviceUriOf(name);
        EXPECT_EQ(uri.find(' '), std::string::npos) << uri;
        ASSERT_TRUE(PrinterOfDeviceUri(uri, &back)) << uri;
        EXPECT_EQ(back, name);
    }
    EXPECT_EQ(DeviceUriOf("Virtual Card Printer"), "kyvern://Virtual%20Card%20Printer");
    std::string name = "kept";
    for (const char* bad : {"kyvern://", "socket://127.0.0.1", "kyvern://a%2", "kyvern://a%zz", "kyvern://a%00b"}) {
        EXPECT_FALSE(PrinterOfDeviceUri(bad, &name)) << bad;
    }
    EXPECT_EQ(name, "kept");
}
