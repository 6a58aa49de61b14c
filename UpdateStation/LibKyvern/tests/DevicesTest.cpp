// Device enumeration over queues made with the spooler's administration command: the model filter, the port
// types, the case of names, the managed flag and the printer identifiers created for queues without one.
#include "DeviceTables.h"
#include "../src/Devices.h"
#include "../../KyvCore/src/Text.h"

#include "ChildProcess.h"
#include "TempMachineRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>

namespace {

// Prepares drivers and ports but no queues; each test adds the queues it needs. The four ports
// differ in their monitor, which is what the expected port types follow.
class LibKyvernDevices : public ::testing::Test {
protected:
    // The failure message reads args[0] and args[1] unconditionally, so a command needs at least
    // two words.
    void Spool(const std::vector<std::string>& args, int expected = 0) {
        std::string output;
        ASSERT_EQ(kyvtest::RunProgram(kyvtest::BinDir() + "/kyvspool", args, 20000, &output), expected)
            << args[0] << " " << args[1] << " " << (args.size() > 2 ? args[2] : "") << ": " << output;
    }
    void SetUp() override {
        Spool({"driver", "add", "Kyvern Oravin", "--manufacturer", "Kyvern"});
        Spool({"driver", "add", "Kyvern_Dumaro", "--manufacturer", "Kyvern"});
        Spool({"driver", "add", "Kyvern Duvo Card Printer", "--manufacturer", "Kyvern"});
        Spool({"driver", "add", "Kyvern Quenby"}); // no manufacturer
        Spool({"port", "add", "USB001", "--monitor", "USB", "--address", "/dev/usb/lp0"});
        Spool({"port", "add", "IP_127.0.0.5", "--monitor", "TCPMON.DLL", "--address", "127.0.0.5"});
        Spool({"port", "add", "COM1:", "--monitor", "Local Monitor", "--address", "/dev/null"});
        Spool({"port", "add", "NUL2", "--monitor", "Other Monitor", "--address", "x"});
    }
    // Returns the command's raw output and ignores its exit code, so callers should search the
    // text for an ID and not compare it whole.
    std::string Id(const std::string& queue) {
        std::string output;
        kyvtest::RunProgram(kyvtest::BinDir() + "/kyvspool", {"data", "get", queue, "DsUser", "PrinterID"}, 20000,
                            &output);
        return output;
    }
    kyvtest::TempMachineRoot root_;
};

// If two devices had the same name the later one would win, so the size of the map tells whether
// the names were distinct.
std::map<std::string, std::shared_ptr<kyvio::Device>> ByName(const kyvio::DeviceList& devices) {
    std::map<std::string, std::shared_ptr<kyvio::Device>> found;
    for (const auto& device : devices) {
        found[device->narrowName()] = device;
    }
    return found;
}

// 40 digits are the 20 bytes of a RIPEMD-160 digest in hex. Lower-case digits are refused on
// purpose, as the stored form is upper case.
bool IsPrinterId(const std::string& id) {
    if (id.size() != 40) {
        return false;
    }
    for (char c : id) {
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

TEST_F(LibKyvernDevices, OnlyTheMakersModelsOnListedPortsAreListed) {
    // Drivers and ports alone yield no device; it takes a queue.
    EXPECT_TRUE(kyvio::getDevices().empty());
    Spool({"printer", "add", "Oravin USB", "--driver", "Kyvern Oravin", "--port", "USB001"});
    Spool({"printer", "add", "Oravin Net", "--driver", "Kyvern Oravin", "--port", "IP_127.0.0.5"});
    Spool({"printer", "add", "Dumaro Serial", "--driver", "Kyvern_Dumaro", "--port", "COM1:"});
    Spool({"printer", "add", "Oravin Other", "--driver", "Kyvern Oravin", "--port", "NUL2"});
    Spool({"printer", "add", "Duvo", "--driver", "Kyvern Duvo Card Printer", "--port", "USB001"});
    Spool({"printer", "add", "Quenby", "--driver", "Kyvern Quenby", "--port", "USB001"});
    Spool({"printer", "add", "Oravin Case", "--driver", "Kyvern Oravin", "--port", "usb001"}); // not the port's case
    // Covers the managed flag's cases: 0 gives false, 2 gives true, and the queues where the value
    // is never set count as managed.
    Spool({"data", "set", "Oravin Net", "DsUser", "PrinterIsManaged", "dword", "0"});
    Spool({"data", "set", "Dumaro Serial", "DsUser", "PrinterIsManaged", "dword", "2"});

    const kyvio::DeviceList devices = kyvio::getDevices();
    // Seven queues were added. "Quenby", whose driver has no manufacturer, and "Oravin Case",
    // whose port name differs in case, are left out. "Oravin Other" stays in although its monitor
    // gives port type 0.
    ASSERT_EQ(devices.size(), 5u);
    const std::vector<std::string> order = {"Oravin USB", "Oravin Net", "Dumaro Serial", "Oravin Other", "Duvo"};
    struct Expected {
        int portType;
        int model;
        bool managed;
        const char* port;
    };
    const std::map<std::string, Expected> expected = {
        {"Oravin USB", {2, 3, true, "USB001"}},   {"Oravin Net", {1, 3, false, "IP_127.0.0.5"}},
        {"Dumaro Serial", {3, 4, true, "COM1:"}}, {"Oravin Other", {0, 3, true, "NUL2"}},
        {"Duvo", {2, 0, true, "USB001"}}, // the family's driver: the model is the printer's to tell
    };
    for (size_t i = 0; i < devices.size(); ++i) {
        const auto& device = devices[i];
        // The list is expected in the order in which the queues were added. This is an ASSERT
        // because the lookup in expected depends on the name being right.
        ASSERT_EQ(device->narrowName(), order[i]);
        const Expected& e = expected.at(order[i]);
        EXPECT_EQ(device->type(), 1);
        EXPECT_EQ(device->portType(), e.portType) << order[i];
        EXPECT_EQ(device->model(), e.model) << order[i];
        EXPECT_EQ(device->brand(), kyvio::brandFromName("Kyvern"));
        EXPECT_EQ(device->isManaged(), e.managed) << order[i];
        EXPECT_EQ(device->address(), e.port);
        // static_cast makes no check at run time, so this line relies on each listed device being
        // a WindowsDevice.
        EXPECT_EQ(static_cast<kyvio::WindowsDevice&>(*device).portName(), e.port);
        EXPECT_TRUE(IsPrinterId(device->id())) << device->id();
    }
    // An empty filter means no filter. {4} finds just "Dumaro Serial"; "Duvo", whose model is 0,
    // does not pass a filter that names other models.
    EXPECT_EQ(kyvio::getDevices({}).size(), 5u);
    EXPECT_EQ(kyvio::getDevices({4}).size(), 1u);
    EXPECT_TRUE(kyvio::getDevices({19}).empty());
}

TEST_F(LibKyvernDevices, APrinterIdIsMadeOnceFromTheNameAndTheSecond) {
    Spool({"printer", "add", "Oravin A", "--driver", "Kyvern Oravin", "--port", "USB001"});
    Spool({"printer", "add", "Oravin B", "--driver", "Kyvern Oravin", "--port", "USB001"});
    // Taken after the queues were added, because the ID is made by the first listing and not when
    // a queue is created. The second used lies somewhere between before and after.
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    auto first = ByName(kyvio::getDevices());
    const int64_t after = static_cast<int64_t>(std::time(nullptr));
    // Must hold before the lookups below: operator[] on a missing name would insert a null
    // pointer, which is then dereferenced.
    ASSERT_EQ(first.size(), 2u);
    const std::string idA = first["Oravin A"]->id();
    EXPECT_NE(idA, first["Oravin B"]->id());
    // The digest of the UTF-16LE name and the second, as openssl computes it.
    std::vector<std::string> candidates;
    // One candidate for each second the listing may have fallen in, usually one or two. For second
    // 1700000000 the text is "Oravin A1700000000", 18 UTF-16 units or 36 bytes.
    for (int64_t second = before; second <= after; ++second) {
        const std::u16string text = u"Oravin A" + kyvcore::toWide(std::to_string(second));
        const std::string file = root_.Path() + "/id-input";
        {
            // The inner block closes the stream, so the bytes are on disk before openssl opens the
            // file.
            std::ofstream out(file, std::ios::binary);
            for (char16_t unit : text) {
                // Low byte first, which makes it little-endian whatever the host's own byte order.
                out.put(static_cast<char>(unit & 0xFF)).put(static_cast<char>(unit >> 8));
            }
        }
        std::string digest;
        ASSERT_EQ(kyvtest::RunProgram("/usr/bin/openssl", {"dgst", "-rmd160", "-r", file}, 20000, &digest), 0);
        // With -r openssl prints the digest first and the file name after it, so the first 40
        // characters are the hex digits, in lower case.
        std::string upper = digest.substr(0, 40);
        for (char& c : upper) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        candidates.push_back(upper);
    }
    EXPECT_NE(std::find(candidates.begin(), candidates.end(), idA), candidates.end()) << idA;
    // Stored as a string of 82 bytes with its zero; listed again unchanged.
    EXPECT_NE(Id("Oravin A").find(idA), std::string::npos) << Id("Oravin A");
    // The second is part of the digest, so an ID made afresh could differ here; getting the same
    // one shows that the stored value is used.
    EXPECT_EQ(ByName(kyvio::getDevices())["Oravin A"]->id(), idA);
    // One that does not fit 41 units is replaced.
    Spool({"data", "set", "Oravin B", "DsUser", "PrinterID", "sz", std::string(41, 'A')});
    // A proper ID takes 40 digits and a zero, 41 units. The 41 letters need 42, and as A is a
    // valid hex digit it is the length alone that rules them out.
    const std::string replaced = ByName(kyvio::getDevices())["Oravin B"]->id();
    EXPECT_TRUE(IsPrinterId(replaced));
    EXPECT_NE(replaced, std::string(41, 'A'));
    // A name longer than any queue's is looked up whole, without a buffer to overrun.
    EXPECT_EQ(kyvio::createPrinterId(std::u16string(700, u'Q')), "");
}

TEST_F(LibKyvernDevices, AUserGetsNoNewPrinterId) {
    Spool({"printer", "add", "Oravin U", "--driver", "Kyvern Oravin", "--port", "USB001"});
    // The variable holds for the whole process, so it is removed again before the first ASSERT; an
    // early return would otherwise leave it set for later tests.
    setenv("KYVERN_AS_USER", "1", 1);
    const kyvio::DeviceList devices = kyvio::getDevices();
    EXPECT_EQ(kyvio::createPrinterId(u"Oravin U"), "");
    unsetenv("KYVERN_AS_USER");
    ASSERT_EQ(devices.size(), 1u);
    // The queue is still listed for such a user, just without an ID.
    EXPECT_EQ(devices[0]->id(), "");
    // Listed again without the variable, the same queue gets its ID, so the empty answer was not
    // stored.
    EXPECT_TRUE(IsPrinterId(kyvio::getDevices()[0]->id()));
}

} // namespace
