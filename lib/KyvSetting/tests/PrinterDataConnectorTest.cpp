// The printer-data connectors against a spooler printer: the driver settings list "QLSettings" ("DRV", and
// "DRVP" with its model switch off), the user-interface list "UISettings" ("QL1"), and the driver settings in
// the private part of the user's DEVMODE ("DRVP" with the switch on).
#include "TestPaths.h"
#include "CardPrinterMachine.h"
#include "Connector/PrivateSettingsBlock.h"
#include "KyvBase.h"
#include "LogCapture.h"
#include "Reader/ConcreteReader/DriverPSettingReader.h"
#include "Reader/ConcreteReader/DriverSettingReader.h"
#include "Reader/ConcreteReader/QL1SettingReader.h"
#include "ValueFormattor/FactoryValueFormattor.h"
#include "Writer/ConcreteWriter/DriverPSettingWriter.h"
#include "Writer/ConcreteWriter/DriverSettingWriter.h"
#include "Writer/ConcreteWriter/QL1SettingWriter.h"
#include "intersettings/PrinterSettingsSync.h"
#include "intersettings/QL1SettingsSync.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

using namespace KyvSettingInternal;
using kyvsettingtest::CardPrinterMachine;
using kyvsettingtest::LogCapture;
using kyvsettingtest::MultiString;

namespace {

const std::u16string kFolder = platform::Utf8ToUtf16(kyvtest::TestPath("KYVSETTING_FIXTURES") + "/models/CardModel");

std::unique_ptr<ValueFormattor> Formattor(int kind, bool reading) {
    return FactoryValueFormattor::Build(kFolder, kind, reading);
}

SettingData Setting(const std::string& compatibility, const std::string& value, bool bound = true,
                    const std::string& values = "TEXT") {
    return SettingData(std::make_unique<SettingType>(compatibility, values, true), value, bound);
}

// A driver and a user-interface connector pair over one handle's buffers.
class KyvSettingPrinterDataTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(machine_.Ready()); }

    // Hands each named setting to the writer, then pushes once, as a buffered push does.
    bool PushDriver(std::vector<std::pair<std::string, SettingData*>> settings) {
        for (auto& setting : settings) {
            if (!driverWriter_.Set(setting.first, setting.second)) {
                return false;
            }
        }
        return driverWriter_.Push(nullptr);
    }

    CardPrinterMachine machine_;
    std::u16string name_ = machine_.PrinterName();
    intersettings::IPrinterSettingsSync* driverBuffer_ = new intersettings::PrinterSettingsSync;
    intersettings::IPrinterSettingsSync* uiBuffer_ = new intersettings::QL1SettingsSync;
    DriverSettingReader driverReader_{false, name_.c_str(), driverBuffer_,
                                      Formattor(ConnectorDescriptor::kDriver, true)};
    DriverSettingWriter driverWriter_{false, name_.c_str(), driverBuffer_,
                                      Formattor(ConnectorDescriptor::kDriver, false)};
    QL1SettingReader uiReader_{false, ConnectorDescriptor("QL1"), name_.c_str(), uiBuffer_,
                               Formattor(ConnectorDescriptor::kUserInterface, true)};
    QL1SettingWriter uiWriter_{false, ConnectorDescriptor("QL1"), name_.c_str(), uiBuffer_,
                               Formattor(ConnectorDescriptor::kUserInterface, false)};
};

} // namespace

TEST_F(KyvSettingPrinterDataTest, DriverListIsStoredAsTranslatedPairsAndReadBack) {
    SettingData duplex = Setting("DRV", "2", true, "LIST:0,1,2");
    SettingData contrast = Setting("DRV", "12");
    SettingData comment = Setting("DRV", "");
    SettingData unbound = Setting("DRV", "", false);
    ASSERT_TRUE(PushDriver(
        {{"GDuplexType", &duplex}, {"IContrast", &contrast}, {"IComment", &comment}, {"INoDefault", &unbound}}));
    // Keys and values in the driver's words; an empty value is one blank; an unbound setting is absent.
    std::string stored;
    ASSERT_EQ(machine_.ReadList("QLSettings", &stored), 0u);
    EXPECT_EQ(stored, MultiString({"Duplex", "BOTH", "Contrast", "12", "IComment", " "}));
    std::vector<uint8_t> raw;
    ASSERT_EQ(machine_.ReadStoredBytes("QLSettings", &raw), 0u);
    EXPECT_EQ(raw.size(), stored.size() * 2) << "stored as UTF-16";

    // A second buffer pulls it back; each value reads back in the library's words.
    auto* other = new intersettings::PrinterSettingsSync;
    DriverSettingReader reader(false, name_.c_str(), other, Formattor(ConnectorDescriptor::kDriver, true));
    ASSERT_TRUE(reader.Pull(nullptr));
    SettingData readDuplex = Setting("DRV", "0", true, "LIST:0,1,2");
    SettingData readContrast = Setting("DRV", "10");
    SettingData readMissing = Setting("DRV", "", false);
    ASSERT_TRUE(reader.Get("GDuplexType", &readDuplex));
    ASSERT_TRUE(reader.Get("IContrast", &readContrast));
    ASSERT_TRUE(reader.Get("INoDefault", &readMissing));
    EXPECT_EQ(readDuplex.GetValue(), "2");
    EXPECT_EQ(readContrast.GetValue(), "12");
    EXPECT_FALSE(readMissing.IsBound());
}

TEST_F(KyvSettingPrinterDataTest, PushChangesOnlyItsOwnKeys) {
    // Another program's keys, and an old value of one of ours.
    ASSERT_EQ(machine_.WriteList("QLSettings", MultiString({"Foreign", "keep", "Contrast", "3", "Other", ""})), 0u);
    // This handle never pulled: its buffer is empty, yet the push keeps what is stored.
    SettingData contrast = Setting("DRV", "15");
    ASSERT_TRUE(PushDriver({{"IContrast", &contrast}}));
    std::string stored;
    ASSERT_EQ(machine_.ReadList("QLSettings", &stored), 0u);
    EXPECT_EQ(stored, MultiString({"Foreign", "keep", "Other", "", "Contrast", "15"}));

    // Someone else changes the list between this handle's pull and push: their change survives.
    ASSERT_TRUE(driverReader_.Pull(nullptr));
    ASSERT_EQ(machine_.WriteList("QLSettings", MultiString({"Foreign", "changed", "Contrast", "15", "New", "1"})), 0u);
    SettingData brightness = Setting("DRV", "-4");
    ASSERT_TRUE(PushDriver({{"IBrightness", &brightness}}));
    ASSERT_EQ(machine_.ReadList("QLSettings", &stored), 0u);
    EXPECT_EQ(stored, MultiString({"Foreign", "changed", "Contrast", "15", "New", "1", "Brightness", "-4"}));

    // Unbinding removes only that key.
    SettingData unbound = Setting("DRV", "", false);
    ASSERT_TRUE(PushDriver({{"IContrast", &unbound}}));
    ASSERT_EQ(machine_.ReadList("QLSettings", &stored), 0u);
    EXPECT_EQ(stored, MultiString({"Foreign", "changed", "New", "1", "Brightness", "-4"}));
}

TEST_F(KyvSettingPrinterDataTest, AStoredValueThatCannotBeReadIsLeftAlone) {
    LogCapture log;
    // Larger than the buffer: it cannot be loaded, so a push would lose its pairs.
    std::string big = MultiString({"Big", std::string(17000, 'x')});
    ASSERT_EQ(machine_.WriteList("QLSettings", big), 0u);
    SettingData contrast = Setting("DRV", "15");
    EXPECT_FALSE(PushDriver({{"IContrast", &contrast}}));
    EXPECT_TRUE(
        log.Contains(KYVBASE_LOG_ERROR,
                     "DriverSettingWriter::Push failed : stored value 'QLSettings' cannot be read - nothing written"));
    std::string stored;
    ASSERT_EQ(machine_.ReadList("QLSettings", &stored), 0u);
    EXPECT_EQ(stored, big);
    EXPECT_FALSE(driverReader_.Pull(nullptr));
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "DriverSettingReader::Pull failed : unable to access to registry"));
    // The handle's buffer is invalid now; a change is still taken, and waits with the first one.
    SettingData brightness = Setting("DRV", "-4");
    EXPECT_TRUE(driverWriter_.Set("IBrightness", &brightness));

    // Once the value is readable again, the changes that waited are stored.
    ASSERT_EQ(machine_.WriteList("QLSettings", MultiString({"Foreign", "keep"})), 0u);
    EXPECT_TRUE(driverWriter_.Push(nullptr));
    ASSERT_EQ(machine_.ReadList("QLSettings", &stored), 0u);
    EXPECT_EQ(stored, MultiString({"Foreign", "keep", "Contrast", "15", "Brightness", "-4"}));
}

TEST_F(KyvSettingPrinterDataTest, AbsentListsAndAbsentPrinters) {
    LogCapture log;
    // No "QLSettings" value: an empty list, every key in its default state.
    ASSERT_TRUE(driverReader_.Pull(nullptr));
    SettingData contrast = Setting("DRV", "10");
    contrast.ForceValue("17");
    ASSERT_TRUE(driverReader_.Get("IContrast", &contrast));
    EXPECT_EQ(contrast.GetValue(), "10");
    EXPECT_TRUE(
        log.Contains(KYVBASE_LOG_INFO, "DriverSettingReader::Get - key 'Contrast' not found (return default state)"));

    auto* buffer = new intersettings::PrinterSettingsSync;
    DriverSettingWriter writer(false, u"No Such Printer", buffer, Formattor(ConnectorDescriptor::kDriver, false));
    ASSERT_TRUE(writer.Set("IContrast", &contrast));
    EXPECT_FALSE(writer.Push(nullptr));
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "DriverSettingWriter::Push failed : OpenPrinterW failed"));

    // A connector whose formatter could not be built fails the requests that need it.
    auto* unformatted = new intersettings::PrinterSettingsSync;
    DriverSettingWriter noFormatter(false, name_.c_str(), unformatted, nullptr);
    EXPECT_FALSE(noFormatter.Set("IContrast", &contrast));
    EXPECT_TRUE(
        log.Contains(KYVBASE_LOG_ERROR, "DriverSettingWriter::Set failed : no value formatter (key 'IContrast')"));

    // Without a buffer every request fails.
    DriverSettingReader bare(false, name_.c_str(), nullptr, Formattor(ConnectorDescriptor::kDriver, true));
    EXPECT_TRUE(
        log.Contains(KYVBASE_LOG_ERROR, "DriverSettingReader::DriverSettingReader error : null IPrinterSettingsSync"));
    EXPECT_FALSE(bare.Pull(nullptr));
    EXPECT_FALSE(bare.Get("IContrast", &contrast));
}

TEST_F(KyvSettingPrinterDataTest, UserInterfaceListKeepsTheCentreServicesKeys) {
    // The centre service's stand-by group lives in the same value.
    ASSERT_EQ(machine_.WriteList("UISettings", MultiString({"UIStandbyInfo1", "0", "UIStandbyInfo2", "1800"})), 0u);
    SettingData mode = Setting("QL1", "1");
    ASSERT_TRUE(uiWriter_.Set("UIRibbonMode", &mode));
    ASSERT_TRUE(uiWriter_.Push(nullptr));
    std::string stored;
    ASSERT_EQ(machine_.ReadList("UISettings", &stored), 0u);
    EXPECT_EQ(stored, MultiString({"UIStandbyInfo1", "0", "UIStandbyInfo2", "1800", "UIRibbonMode", "1"}));
    ASSERT_TRUE(uiReader_.Pull(nullptr));
    SettingData read = Setting("QL1", "0");
    ASSERT_TRUE(uiReader_.Get("UIRibbonMode", &read));
    EXPECT_EQ(read.GetValue(), "1");

    // A qualifier names another value, and only the settings compatible with it.
    auto* buffer = new intersettings::QL1SettingsSync;
    QL1SettingWriter named(false, ConnectorDescriptor("QL1,UIOther"), name_.c_str(), buffer,
                           Formattor(ConnectorDescriptor::kUserInterface, false));
    EXPECT_EQ(named.GetType()->ToString(), "QL1,UIOther");
    SettingData plain = Setting("QL1", "x");
    SettingData qualified = Setting("QL1,UIOther", "y");
    ASSERT_TRUE(named.Set("Plain", &plain));
    ASSERT_TRUE(named.Set("Qualified", &qualified));
    ASSERT_TRUE(named.Push(nullptr));
    ASSERT_EQ(machine_.ReadList("UIOther", &stored), 0u);
    EXPECT_EQ(stored, MultiString({"Qualified", "y"}));
}

TEST_F(KyvSettingPrinterDataTest, UserInterfaceListNeverGrowsBeyondWhatTheCentreServiceReads) {
    LogCapture log;
    // 8192 bytes or more of UTF-16 cannot be read back by the centre service: such a push is refused whole.
    // Stored now: 2 * (14 + 4000 + 2) + 2 = 8034 bytes.
    ASSERT_EQ(machine_.WriteList("UISettings", MultiString({"UIStandbyInfo1", std::string(4000, 'a')})), 0u);
    SettingData small = Setting("QL1", "1");
    ASSERT_TRUE(uiWriter_.Set("UIRibbonMode", &small));
    ASSERT_TRUE(uiWriter_.Push(nullptr)); // 8034 + 2 * (12 + 1 + 2) = 8064 bytes
    std::string before;
    ASSERT_EQ(machine_.ReadList("UISettings", &before), 0u);
    // 8064 + 2 * (10 + 54 + 2) = 8196 bytes: too large.
    SettingData large = Setting("QL1", std::string(54, 'b'));
    ASSERT_TRUE(uiWriter_.Set("UILanguage", &large));
    EXPECT_FALSE(uiWriter_.Push(nullptr));
    EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, "QL1SettingWriter::Push failed : 'UISettings' would be stored in 8196 "
                                                "bytes (8192 or more cannot be read back) - nothing written"));
    std::string after;
    ASSERT_EQ(machine_.ReadList("UISettings", &after), 0u);
    EXPECT_EQ(after, before);
    // Two bytes less fits: 8192 - 2 - 8064 = 126 bytes for the pair (10 + 1 + 52 + 1 units).
    SettingData fits = Setting("QL1", std::string(51, 'b'));
    ASSERT_TRUE(uiWriter_.Set("UILanguage", &fits));
    EXPECT_TRUE(uiWriter_.Push(nullptr));
    std::vector<uint8_t> raw;
    ASSERT_EQ(machine_.ReadStoredBytes("UISettings", &raw), 0u);
    EXPECT_EQ(raw.size(), 8190u);
}

TEST_F(KyvSettingPrinterDataTest, DocumentDriverSettingsWithTheSwitchOffUseQLSettings) {
    LogCapture log;
    auto* buffer = new intersettings::PrinterSettingsSync;
    auto* document = new intersettings::PrinterSettingsSync;
    DriverPSettingWriter writer(false, name_.c_str(), buffer, CardPrinterMachine::kModel,
                                Formattor(ConnectorDescriptor::kDriverDocument, false));
    DriverPSettingReader reader(false, name_.c_str(), buffer, document, CardPrinterMachine::kModel,
                                Formattor(ConnectorDescriptor::kDriverDocument, true));
    SettingData contrast = Setting("DRVP", "9");
    ASSERT_TRUE(writer.Set("IContrast", &contrast));
    ASSERT_TRUE(writer.Push(nullptr));
    EXPECT_TRUE(
        log.Contains(KYVBASE_LOG_INFO, "DriverPSettingWriter::Push : Document settings disabled for model CardModel"));
    std::string stored;
    ASSERT_EQ(machine_.ReadList("QLSettings", &stored), 0u);
    EXPECT_EQ(stored, MultiString({"Contrast", "9"}));
    // The switch must be a number above 0 of at most four bytes.
    machine_.SetDocumentSettingsSwitch(0);
    ASSERT_TRUE(reader.Pull(nullptr));
    SettingData read = Setting("DRVP", "0");
    ASSERT_TRUE(reader.Get("IContrast", &read));
    EXPECT_EQ(read.GetValue(), "9");
    EXPECT_TRUE(
        log.Contains(KYVBASE_LOG_INFO, "DriverPSettingReader::Pull : Document settings disabled for model CardModel"));
}

namespace {

// The driver's private DEVMODE part of the document-settings tests: its own header keeps the settings block's
// offset (32) at byte 8; the block holds the tag, version 1 and an empty list.
constexpr uint32_t kPrivateSize = 512;
constexpr uint32_t kBlockOffset = 32;

std::vector<uint8_t> PrivatePart(uint32_t offset = kBlockOffset, uint32_t tag = PrivateSettingsBlock::kTag,
                                 uint32_t length = 0) {
    std::vector<uint8_t> part(kPrivateSize, 0);
    part[8] = static_cast<uint8_t>(offset);
    part[9] = static_cast<uint8_t>(offset >> 8);
    auto put = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            if (at + i < part.size()) {
                part[at + i] = static_cast<uint8_t>(value >> (8 * i));
            }
        }
    };
    put(offset + 4, tag);
    put(offset + 8, 1);
    put(offset + 12, length);
    return part;
}

class KyvSettingDocumentSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(machine_.Ready());
        machine_.SetDocumentSettingsSwitch(1);
    }
    ~KyvSettingDocumentSettingsTest() override { machine_.SetDocumentSettingsSwitch(0); }

    // The user's DEVMODE with the given private part.
    void StorePrivatePart(const std::vector<uint8_t>& part) {
        platform::DevMode devMode;
        ASSERT_TRUE(machine_.GlobalDevMode(&devMode));
        devMode.privatePart = part;
        devMode.publicPart.dmDriverExtra = static_cast<uint16_t>(part.size());
        ASSERT_TRUE(machine_.SetUserDevMode(devMode));
    }
    std::string StoredContent() {
        platform::DevMode devMode;
        if (!machine_.UserDevMode(&devMode) || devMode.privatePart.size() < kBlockOffset + 16) {
            return "<none>";
        }
        const uint8_t* block = devMode.privatePart.data() + kBlockOffset;
        uint32_t length = block[12] | block[13] << 8 | block[14] << 16 | static_cast<uint32_t>(block[15]) << 24;
        return std::string(reinterpret_cast<const char*>(block + 16), length);
    }

    CardPrinterMachine machine_{kPrivateSize, PrivatePart()};
    std::u16string name_ = machine_.PrinterName();
    intersettings::IPrinterSettingsSync* driver_ = new intersettings::PrinterSettingsSync;
    intersettings::IPrinterSettingsSync* document_ = new intersettings::PrinterSettingsSync;
    DriverPSettingWriter writer_{false, name_.c_str(), driver_, CardPrinterMachine::kModel,
                                 Formattor(ConnectorDescriptor::kDriverDocument, false)};
    DriverPSettingReader reader_{false,
                                 name_.c_str(),
                                 driver_,
                                 document_,
                                 CardPrinterMachine::kModel,
                                 Formattor(ConnectorDescriptor::kDriverDocument, true)};
};

} // namespace

TEST_F(KyvSettingDocumentSettingsTest, SettingsTravelInThePrivateDevmode) {
    LogCapture log;
    // The block the driver has not filled yet reads as an empty list.
    ASSERT_TRUE(reader_.Pull(nullptr));
    SettingData contrast = Setting("DRVP", "10");
    ASSERT_TRUE(writer_.Set("IContrast", &contrast));
    contrast.ForceValue("14");
    ASSERT_TRUE(writer_.Set("IContrast", &contrast));
    SettingData duplex = Setting("DRVP", "1", true, "LIST:0,1,2");
    ASSERT_TRUE(writer_.Set("GDuplexType", &duplex));
    ASSERT_TRUE(writer_.Push(nullptr));
    EXPECT_TRUE(
        log.Contains(KYVBASE_LOG_INFO, "DriverPSettingWriter::Push : Document settings enabled for model CardModel"));
    EXPECT_EQ(StoredContent(), MultiString({"Contrast", "14", "Duplex", "FRONT"}));
    std::string qlSettings;
    EXPECT_EQ(machine_.ReadList("QLSettings", &qlSettings), 2u) << "nothing in the printer data";

    ASSERT_TRUE(reader_.Pull(nullptr));
    SettingData read = Setting("DRVP", "0", true, "LIST:0,1,2");
    ASSERT_TRUE(reader_.Get("GDuplexType", &read));
    EXPECT_EQ(read.GetValue(), "1");
    // The public part went through the driver's merge unchanged.
    platform::DevMode devMode;
    ASSERT_TRUE(machine_.UserDevMode(&devMode));
    EXPECT_EQ(devMode.publicPart.dmPaperWidth, 548);
}

TEST_F(KyvSettingDocumentSettingsTest, BlocksOutsideThePrivatePartAreRefused) {
    struct Case {
        std::vector<uint8_t> part;
        const char* pull;
        const char* push;
    } cases[] = {
        {PrivatePart(kPrivateSize), "DriverPSettingReader::Pull failed : Incorrect private devmod 1",
         "DriverPSettingWriter::Push failed : Incorrect private devmod 1"},
        // The 16-byte header would run past the end.
        {PrivatePart(kPrivateSize - 8), "DriverPSettingReader::Pull failed : Incorrect private devmod 1",
         "DriverPSettingWriter::Push failed : Incorrect private devmod 1"},
        {PrivatePart(kBlockOffset, 0x12345678), "DriverPSettingReader::Pull failed : Incorrect private devmod 2",
         "DriverPSettingWriter::Push failed : Incorrect private devmod 2"},
        // A recorded length beyond the private part.
        {PrivatePart(kBlockOffset, PrivateSettingsBlock::kTag, kPrivateSize - kBlockOffset - 15),
         "DriverPSettingReader::Pull failed : Incorrect private devmod 2",
         "DriverPSettingWriter::Push failed : Incorrect private devmod 2"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        StorePrivatePart(c.part);
        EXPECT_FALSE(reader_.Pull(nullptr));
        EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, c.pull)) << c.pull;
        SettingData contrast = Setting("DRVP", "3");
        ASSERT_TRUE(writer_.Set("IContrast", &contrast));
        EXPECT_FALSE(writer_.Push(nullptr));
        EXPECT_TRUE(log.Contains(KYVBASE_LOG_ERROR, c.push)) << c.push;
        platform::DevMode devMode;
        ASSERT_TRUE(machine_.UserDevMode(&devMode));
        EXPECT_EQ(devMode.privatePart, c.part) << "nothing written";
    }
}

TEST_F(KyvSettingDocumentSettingsTest, SwitchingOnBetweenPullAndPushMovesThePush) {
    machine_.SetDocumentSettingsSwitch(0);
    ASSERT_TRUE(reader_.Pull(nullptr));
    SettingData contrast = Setting("DRVP", "5");
    ASSERT_TRUE(writer_.Set("IContrast", &contrast));
    machine_.SetDocumentSettingsSwitch(1);
    ASSERT_TRUE(writer_.Push(nullptr));
    EXPECT_EQ(StoredContent(), MultiString({"Contrast", "5"}));
    std::string qlSettings;
    EXPECT_EQ(machine_.ReadList("QLSettings", &qlSettings), 2u);
}
