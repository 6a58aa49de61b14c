// A ribbon change on the emulated printer brings the driver's settings in line through the settings library:
// a printer whose settings handle is made by the KyvSetting C interface over the driver's "QLSettings", the
// ribbon type management run as the callers run it (session open, read time-out 2000 ms, acknowledge), and
// the stored driver settings read back from the spooler.
#include "TestPaths.h"
#include "../Setting/OfflinePrinter.h"
#include "FixedRibbonList.h"
#include "SessionLinkFixture.h"

#include "PrinterInfo/PrinterInfoServices.h"
#include "PrinterInfo/RibbonTypeManager.h"
#include "Setting/KyvSettingLibrary.h"

#include "DuplexPresetItemManager.h"
#include "platform/PrinterApi.h"

#include <map>

namespace {

// Ribbon 4 "YMCKO" (overlay, black, short; presets "DUPLEX_CC" and "DUPLEX_CM", the second the default),
// ribbon 5 "KO", ribbon 1004 "STD" standing in by ribbon 4.
class RibbonList : public quillontest::FixedRibbonList {
public:
    RibbonList() {
        auto ymcko = RibbonItemManager::Create(4, "", "", "", "YMCKO", 4, 0, true, true, false, true);
        ymcko->AddDuplexPreset(0, DuplexPresetItemManager::Create(10, "DUPLEX_CC", "", "", 4, 4, false));
        ymcko->AddDuplexPreset(1, DuplexPresetItemManager::Create(11, "DUPLEX_CM", "", "", 4, 5, false));
        ymcko->SetDefaultUIDuplexPresetID(1);
        items_[4] = std::move(ymcko);
        items_[5] = RibbonItemManager::Create(5, "", "", "", "KO", 5, 0, true, true, true, false);
        items_[1004] = RibbonItemManager::Create(1004, "", "", "", "STD", 4, 0, false, true, false, false);
    }
};

using quillontest::MultiString;

class RibbonChangeDriverSettings : public quillontest::SessionLinkFixture {
protected:
    void SetUp() override {
        PrinterLinkFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The driver as the user left it: another ribbon chosen, automatic ribbon mode on.
        StoreDriverSettings(MultiString({"Foreign", "keep", "GRibbonType", "KO", "UIRibbonMode", "0"}));
        quillon::PrinterInfo info;
        info.portName = utility::ToWideString(kPort);
        info.portType = quillon::kPortTypeTcpIp;
        info.connectorsDescription = "DRV,RW";
        info.writerDescription = "DRV";
        info.readerDescription = "DRV";
        info.modelPath =
            utility::ToWideString(kyvtest::TestPath("QUILLONSVC_SOURCE_DIR") + "/tests/PrinterInfo/models");
        info.modelName = u"RibbonModel";
        instance_ = std::make_unique<quillon::PrinterInstance>(
            info, utility::ToWideString(kPrinter), &logger_, u"0123456789ABCDEF0123456789ABCDEF01234567", library_,
            quillon::RibbonListBuilder([](const std::wstring&) { return std::make_unique<RibbonList>(); }));
        ASSERT_NE(instance_->GetSettingsHandle(), nullptr);
        SetTuning(10, 5, 1);
        ASSERT_NO_FATAL_FAILURE(BuildSession());
        ASSERT_TRUE(control_.SetRawByte(3, 0x00)); // no JIS magnetic coding
    }
    void TearDown() override {
        com_.reset();
        reader_.reset();
        instance_.reset();
    }

    void StoreDriverSettings(const std::string& list) {
        platform::PRINTER_DEFAULTSA defaults = {nullptr, nullptr, platform::PRINTER_ALL_ACCESS};
        platform::PrinterHandle printer = nullptr;
        ASSERT_TRUE(platform::OpenPrinterA(kPrinter, &printer, &defaults));
        EXPECT_EQ(platform::SetPrinterDataExA(printer, "DsUser", "QLSettings", platform::REG_MULTI_SZ,
                                              reinterpret_cast<const uint8_t*>(list.data()),
                                              static_cast<uint32_t>(list.size())),
                  platform::kErrorSuccess);
        platform::ClosePrinter(printer);
    }
    // The driver's stored settings by key.
    std::map<std::string, std::string> DriverSettings() {
        platform::PRINTER_DEFAULTSA defaults = {nullptr, nullptr, platform::PRINTER_ACCESS_USE};
        platform::PrinterHandle printer = nullptr;
        EXPECT_TRUE(platform::OpenPrinterA(kPrinter, &printer, &defaults));
        std::vector<uint8_t> bytes(16384, 0);
        uint32_t type = 0;
        uint32_t needed = 0;
        EXPECT_EQ(platform::GetPrinterDataExA(printer, "DsUser", "QLSettings", &type, bytes.data(),
                                              static_cast<uint32_t>(bytes.size()), &needed),
                  platform::kErrorSuccess);
        platform::ClosePrinter(printer);
        std::map<std::string, std::string> settings;
        std::vector<std::string> texts;
        for (size_t at = 0; at < needed && bytes[at] != 0;) {
            texts.emplace_back(reinterpret_cast<const char*>(bytes.data()) + at);
            at += texts.back().size() + 1;
        }
        for (size_t i = 0; i + 1 < texts.size(); i += 2) {
            settings[texts[i]] = texts[i + 1];
        }
        return settings;
    }

    // The callers' way: session opened, time-out 2000 ms, acknowledging run, time-out restored, session closed.
    void ManageRibbon() {
        quillon::ComRequest request{nullptr};
        ASSERT_EQ(com_->Open(&request), 1) << quillontest::Dump(logger_);
        const uint32_t saved = com_->GetTimeout();
        com_->SetTimeout(2000);
        std::unique_ptr<utility::IDriverRibbonSettings> settings =
            utility::BuildDriverRibbonSettings(&logger_, instance_.get());
        ASSERT_NE(settings, nullptr);
        utility::ManageRibbonType(&logger_, instance_.get(), com_.get(), &request, true, &known_, &type_,
                                  settings.get());
        com_->SetTimeout(saved);
        com_->Close(&request);
    }

    quillon::KyvSettingLibrary library_;
    int known_ = -2;
    int type_ = -2;
};

TEST_F(RibbonChangeDriverSettings, AutomaticModeTakesThePrintersRibbonIntoTheDriverSettings) {
    // Manual ribbon mode: the printer's ribbon is acknowledged but neither set nor taken by the driver.
    EXPECT_EQ(utility::IsRibbonAutomaticMode(instance_.get()), 0);
    ASSERT_TRUE(control_.ClearJournal());
    ManageRibbon();
    EXPECT_EQ(known_, 1);
    EXPECT_EQ(type_, 4);
    EXPECT_EQ(CountJournal("command", "Prca;0"), 1u);
    EXPECT_EQ(CountJournal("command", "Pr;4;t"), 0u);
    EXPECT_EQ(DriverSettings()["GRibbonType"], "KO");

    // The user switches to automatic mode; the next ribbon check sets the printer and the driver.
    std::map<std::string, std::string> before = DriverSettings();
    before["UIRibbonMode"] = "1";
    std::string list;
    for (const auto& pair : before) {
        list += pair.first + '\0' + pair.second + '\0';
    }
    StoreDriverSettings(list + '\0');
    EXPECT_EQ(utility::IsRibbonAutomaticMode(instance_.get()), 1);
    ASSERT_TRUE(control_.ClearJournal());
    ManageRibbon();
    EXPECT_EQ(type_, 4);
    EXPECT_EQ(CountJournal("command", "Pr;4;t"), 1u) << quillontest::Dump(logger_);
    std::map<std::string, std::string> after = DriverSettings();
    const std::map<std::string, std::string> expected = {{"GRibbonType", "YMCKO"},
                                                         {"GDuplexType", "DUPLEX_CM"},
                                                         {"IGDuplexPreset", "2"},
                                                         {"GShortPanelManagement", "OFF"},
                                                         {"FBlackManagement", "ALLBLACKPOINT"},
                                                         {"FOverlayManagement", "FULLVARNISH"},
                                                         {"GMagT1Encoding", "ISO1"},
                                                         {"GMagT2Encoding", "ISO2"},
                                                         {"GMagT3Encoding", "ISO3"},
                                                         {"IPipeDefinition", "||"},
                                                         {"Foreign", "keep"}};
    for (const auto& pair : expected) {
        EXPECT_EQ(after[pair.first], pair.second) << pair.first;
    }
    // Without duplex the back side is left alone, and nothing else of the driver's is written.
    EXPECT_EQ(after.count("BBlackManagement"), 0u);
    EXPECT_EQ(after.count("Duplex"), 0u);
}

TEST_F(RibbonChangeDriverSettings, MagneticTracksFollowTheStatusAfterAnInitialisation) {
    uint8_t status[32] = {};
    status[3] = 0x40; // JIS magnetic coding
    utility::ManageMagTrackSettings(status, instance_.get());
    std::map<std::string, std::string> stored = DriverSettings();
    EXPECT_EQ(stored["GMagT1Encoding"], "JIS2");
    EXPECT_EQ(stored["GMagT2Encoding"], "NONE");
    EXPECT_EQ(stored["GMagT3Encoding"], "NONE");
    EXPECT_EQ(stored["GRibbonType"], "KO") << "only the magnetic tracks change";
    EXPECT_EQ(stored["Foreign"], "keep");
    status[3] = 0;
    utility::ManageMagTrackSettings(status, instance_.get());
    EXPECT_EQ(DriverSettings()["GMagT1Encoding"], "ISO1");
}

} // namespace
