// The kyvern:// device URIs: every spooler printer name goes there and back; malformed URIs name none.
#include "DeviceUri.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kyvipp;

TEST(DeviceUriTest, NamesGoThereAndBack) {
    for (const std::string& name :
         std::vector<std::string>{"Virtual Card Printer", "a/b?c#d%e", "Imprimante \xC3\xA9t\xC3\xA9", "x", "[x]",
                                  "a:b@c", std::string(660, 'w')}) {
        std::string back;
        const std::string uri = DeviceUriOf(name);
        EXPECT_EQ(uri.find(' '), std::string::npos) << uri;
        ASSERT_TRUE(PrinterOfDeviceUri(uri, &back)) << uri;
        EXPECT_EQ(back, name);
    }
    EXPECT_EQ(DeviceUriOf("Virtual Card Printer"), "kyvern://Virtual%20Card%20Printer/");
    // The earlier form, which printers saved in the program's state still carry.
    std::string back;
    ASSERT_TRUE(PrinterOfDeviceUri("kyvern://Virtual%20Card%20Printer", &back));
    EXPECT_EQ(back, "Virtual Card Printer");
    std::string name = "kept";
    for (const char* bad : {"kyvern://", "socket://127.0.0.1", "kyvern://a%2", "kyvern://a%zz", "kyvern://a%00b",
                            "kyvern://a/b", "kyvern://user@a/"}) {
        EXPECT_FALSE(PrinterOfDeviceUri(bad, &name)) << bad;
    }
    EXPECT_EQ(name, "kept");
}
