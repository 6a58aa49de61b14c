// The printer access parts that need no printer: the status decoder, the factories by key, the stop events
// and the printer ID lookup on a spooler printer of a private machine root.
#include "properties/CoreServices/IDeviceCommunicationManager.h"
#include "IInfoRefreshManager.h"
#include "InfoRefreshSupervisedManager.h"
#include "properties/CoreServices/KyvMclInterface.h"
#include "PrinterIdLookup.h"
#include "PrinterRawStatus.h"

#include "TempMachineRoot.h"

#include "platform/MachineRoot.h"
#include "platform/PrinterApi.h"
#include "platform/Spooler.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

using namespace coreservices;

namespace {

// A spooler printer with no device behind it.
void AddPrinter(const std::string& name) {
    namespace sp = platform::spooler;
    // The order is fixed by the names: the printer record refers to the driver and the port, so
    // both are stored first. The driver is shared and added only when the lookup returns an error,
    // which lets this helper run more than once on the same root; the port name is derived from
    // the printer's.
    sp::DriverRecord driver;
    driver.name = "Kyvern Test Driver";
    sp::DriverRecord existing;
    if (sp::GetDriverRecord(driver.name, &existing) != 0) {
        ASSERT_EQ(sp::AddDriverRecord(driver), 0u);
    }
    sp::PortRecord port;
    port.name = "IP_" + name;
    port.monitor = sp::kMonitorTcp;
    port.address = "127.0.0.1";
    ASSERT_EQ(sp::AddPortRecord(port), 0u);
    sp::PrinterRecord record;
    record.name = name;
    record.driver = driver.name;
    record.port = port.name;
    ASSERT_EQ(sp::AddPrinterRecord(record), 0u);
}

void StorePrinterId(const std::u16string& printer, const std::u16string& id) {
    // Full access is asked for because the handle is used to write printer data.
    platform::PRINTER_DEFAULTSW defaults{u"RAW", nullptr, platform::PRINTER_ALL_ACCESS};
    platform::PrinterHandle handle = nullptr;
    ASSERT_TRUE(platform::OpenPrinterW(printer.c_str(), &handle, &defaults));
    std::vector<uint8_t> bytes = platform::Utf16ToBytes(id, true);
    // The size is passed in bytes, not in UTF-16 units. A failure is only recorded with EXPECT, so
    // the handle below is still closed; an ASSERT would return before that.
    EXPECT_EQ(platform::SetPrinterDataExW(handle, u"DsUser", u"PrinterID", platform::REG_SZ, bytes.data(),
                                          static_cast<uint32_t>(bytes.size())),
              0u);
    platform::ClosePrinter(handle);
}

} // namespace

TEST(PrinterRawStatus, TakesTheExtensionWordsTheChainBitsAnnounce) {
    struct Case {
        size_t length;
        uint8_t byte0;
        uint8_t byte16;
        bool word1;
        bool word2;
    };
    // The status is 16 bytes plus up to two words of four. Bit 0x08 of byte 0 announces bytes 16
    // to 19, and bit 0x80 of byte 16 announces bytes 20 to 23. A word also has to be there in
    // full: length 20 is enough for the first, 23 is too short for the second. With byte 0 at 0x00
    // the bit in byte 16 is ignored, as the chain is already broken.
    const Case cases[] = {
        {32, 0x08, 0x80, true, true},   {32, 0x00, 0x80, false, false}, {32, 0x08, 0x7F, true, false},
        {16, 0x08, 0x80, false, false}, {20, 0x08, 0x80, true, false},  {23, 0x08, 0x80, true, false},
    };
    for (const Case& c : cases) {
        // The buffer has 32 bytes in every case, so only the length passed to Parse limits what it
        // may take. The filler 0xA5 tells copied bytes from the zeros left for a word that was not
        // taken.
        std::vector<uint8_t> bytes(32, 0xA5);
        bytes[0] = c.byte0;
        bytes[16] = c.byte16;
        PrinterRawStatus status(nullptr);
        status.Parse(bytes.data(), c.length);
        ASSERT_TRUE(status.IsValid()) << c.length;
        const uint8_t* area = status.GetStatusBytes();
        EXPECT_EQ(area[0], c.byte0);
        EXPECT_EQ(area[15], 0xA5);
        EXPECT_EQ(area[17], c.word1 ? 0xA5 : 0) << c.length << " " << int(c.byte0);
        EXPECT_EQ(area[21], c.word2 ? 0xA5 : 0) << c.length << " " << int(c.byte16);
        // Nothing after byte 23 is taken over, even when 32 bytes are given.
        EXPECT_EQ(area[24], 0);
    }
    PrinterRawStatus shortStatus(nullptr);
    // One byte less than the 16 that are required makes the whole status invalid.
    std::vector<uint8_t> bytes(15, 0xFF);
    shortStatus.Parse(bytes.data(), bytes.size());
    EXPECT_FALSE(shortStatus.IsValid());
}

TEST(PrinterAccessFactories, ChooseByKey) {
    kyvtest::TempMachineRoot root;
    ASSERT_TRUE(platform::PrepareMachineRoot());
    struct Case {
        const char16_t* key;
        bool connection; // CreateDeviceCommunicationManager: lower-cased
        bool deviceLink; // CreateKyvMclInterface: exact
    };
    // Upper case separates the two factories: "KyvSDK" makes a connection but no device link.
    // Neither trims, so a trailing space is an unknown key, and an unknown key gives null instead
    // of a default.
    const Case cases[] = {
        {u"kyvsdk", true, true}, {u"quillon", true, true},   {u"KyvSDK", true, false}, {u"QUILLON", true, false},
        {u"", false, false},     {u"kyvsdk ", false, false}, {u"local", false, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<IDeviceCommunicationManager> connection(CreateDeviceCommunicationManager(nullptr, c.key));
        EXPECT_EQ(connection != nullptr, c.connection) << platform::Utf16ToUtf8(c.key);
        QString key = QString::fromUtf16(c.key);
        std::unique_ptr<IKyvMclInterface> link(CreateKyvMclInterface(nullptr, key, "P"));
        EXPECT_EQ(link != nullptr, c.deviceLink) << platform::Utf16ToUtf8(c.key);
        if (link) {
            EXPECT_EQ(link->IsQuillonConnection(), key == "quillon");
        }
    }
    EXPECT_EQ(CreateDeviceCommunicationManager(nullptr, nullptr), nullptr);

    // The managers receive pointers to these records, so the records are declared outside the loop
    // and outlive each manager.
    RibbonInfo ribbon;
    OptionInfo option;
    PrinterInfo printer;
    CleaningInfo cleaning;
    StandbyInfo standby;
    const struct {
        const char* key;
        bool made;
        bool supervised;
        bool withoutRefresh;
    } refreshKeys[] = {
        {"local", true, false, false},        {"LOCAL", true, false, false},
        {"Supervised", true, true, false},    {"SUPERVISEDWITHOUTREFRESH", true, true, true},
        {"supervised ", false, false, false}, {"", false, false, false},
    };
    for (const auto& entry : refreshKeys) {
        std::unique_ptr<IInfoRefreshManager> manager(
            CreateInfoRefreshManager(nullptr, entry.key, "", &ribbon, &option, &printer, &cleaning, &standby));
        ASSERT_EQ(manager != nullptr, entry.made) << entry.key;
        // The assertion above also passes when null was expected, so those rows must leave here
        // before the pointer is used.
        if (!manager) {
            continue;
        }
        // The cast gives null for the local manager, which is how the rows tell the two kinds
        // apart.
        auto* supervised = dynamic_cast<InfoRefreshSupervisedManager*>(manager.get());
        EXPECT_EQ(supervised != nullptr, entry.supervised) << entry.key;
        if (supervised) {
            EXPECT_EQ(supervised->IsWithoutRefresh(), entry.withoutRefresh);
        }
        // An empty printer name is refused by the local manager only.
        EXPECT_EQ(manager->Initialize(), entry.supervised) << entry.key;
        // A refresh that has to ask the centre fails at the printer ID lookup, before touching the record.
        ribbon.UIRibbonBrand = 7;
        if (entry.supervised && !entry.withoutRefresh) {
            EXPECT_FALSE(manager->RefreshRibbonInfo());
            EXPECT_EQ(ribbon.UIRibbonBrand, 7);
        }
    }
    // One missing record, here the option one, is enough: Initialize refuses, and so does a later
    // refresh of the ribbon although its own record was given.
    std::unique_ptr<IInfoRefreshManager> missing(
        CreateInfoRefreshManager(nullptr, "supervised", "P", &ribbon, nullptr, &printer, &cleaning, &standby));
    EXPECT_FALSE(missing->Initialize());
    EXPECT_FALSE(missing->RefreshRibbonInfo());
}

TEST(PrinterAccessLookups, StopEventNamesBelow32AndPrinterIdsOfExactly40) {
    kyvtest::TempMachineRoot root;
    ASSERT_TRUE(platform::PrepareMachineRoot());

    const std::u16string name31(31, u'n');
    // 31 characters is the longest printer name accepted; 32 gives null below, not a shortened
    // name. The event starts unsignalled and is manual-reset, so once set it stays set for every
    // waiter until it is reset.
    platform::Event* event = CreateNamedStopEvent(name31.c_str(), kDeviceCommunicationEventPrefix);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->Name(), "Global\\KyvDeviceCommunication" + std::string(31, 'n'));
    EXPECT_FALSE(event->IsSignalled());
    EXPECT_TRUE(event->IsManualReset());
    EXPECT_TRUE(CloseNamedEvent(event));
    const std::u16string name32(32, u'n');
    EXPECT_EQ(CreateNamedStopEvent(name32.c_str(), kDeviceCommunicationEventPrefix), nullptr);
    EXPECT_FALSE(CloseNamedEvent(nullptr));

    AddPrinter("Id Printer");
    // One buffer serves all the lookups, which is why the loop refills it before each read.
    char16_t id[kPrinterIdUnits] = {};
    EXPECT_FALSE(ReadPrinterId(u"Id Printer", id)); // nothing stored
    EXPECT_FALSE(ReadPrinterId(u"No Such Printer", id));
    const struct {
        size_t length;
        bool read;
    } lengths[] = {{39, false}, {40, true}, {41, false}};
    for (const auto& entry : lengths) {
        std::u16string stored(entry.length, u'7');
        StorePrinterId(u"Id Printer", stored);
        // Filling the whole buffer with "x" removes the previous ID and any zero. The string built
        // from it below can then equal the 40 stored units only if ReadPrinterId wrote the
        // terminator itself.
        std::fill(std::begin(id), std::end(id), u'x');
        EXPECT_EQ(ReadPrinterId(u"Id Printer", id), entry.read) << entry.length;
        if (entry.read) {
            EXPECT_EQ(std::u16string(id), stored);
        }
    }

    // Without a stored ID the broker connection fails at once, with no pipe traffic.
    StorePrinterId(u"Id Printer", u"short");
    std::unique_ptr<IDeviceCommunicationManager> quillon(CreateDeviceCommunicationManager(nullptr, u"quillon"));
    ASSERT_TRUE(quillon->Initialize());
    // The clock covers both Open and GetRawStatus. Staying under a second shows that neither waits
    // for a pipe once the ID lookup has failed.
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(quillon->Open(u"Id Printer", nullptr, 1));
    uint8_t status[32] = {};
    EXPECT_FALSE(quillon->GetRawStatus(u"Id Printer", status, sizeof(status)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // Not open: no command, no close.
    char answer[16] = {};
    int length = 0;
    // The length 5 counts escape, R, f, v and carriage return, without the terminating zero. After
    // the failed Open the command is refused, and Close reports false because there is nothing to
    // close.
    EXPECT_FALSE(quillon->SendCommand("\x1bRfv\r", 5, answer, sizeof(answer), &length));
    EXPECT_FALSE(quillon->Close());
}
