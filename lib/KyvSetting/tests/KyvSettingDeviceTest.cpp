// The printer connector over the real printer link: a settings handle given the device manager library's
// IKyvMclInterface of a device on the printer emulator sends its settings as printer commands, wrapped in the
// error-management bracket, and reads them back from the printer's answers.
#include "TestPaths.h"
#include "KyvMcl.h"
#include "KyvSetting.h"

#include "TempMachineRoot.h"
#include "emulator/EmulatorControl.h"
#include "emulator/EmulatorProcess.h"
#include "platform/MachineRoot.h"
#include "platform/Spooler.h"
#include "platform/Text.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

constexpr const char kPrinter[] = "Settings Test Printer";
constexpr const char16_t kPrinterW[] = u"Settings Test Printer";

class KyvSettingDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::PrepareMachineRoot());
        ASSERT_TRUE(emulator_.Start()) << emulator_.LastError();
        ASSERT_TRUE(control_.Connect(emulator_.ControlPath())) << control_.LastError();
        namespace sp = platform::spooler;
        sp::DriverRecord driver;
        driver.name = "Kyvern Card Driver";
        ASSERT_EQ(sp::AddDriverRecord(driver), 0u);
        ASSERT_EQ(sp::AddPortRecord(sp::PortRecord{"IP_settings", sp::kMonitorTcp, emulator_.Address(), ""}), 0u);
        sp::PrinterRecord printer;
        printer.name = kPrinter;
        printer.driver = driver.name;
        printer.port = "IP_settings";
        ASSERT_EQ(sp::AddPrinterRecord(printer), 0u);
        device_ = KyvMcl_DeviceManager_OpenDevice(kPrinterW);
        ASSERT_NE(device_, nullptr);
        link_ = KyvMcl_DeviceManager_GetKyvMclInterface(device_);
        ASSERT_NE(link_, nullptr);
        models_ = platform::Utf8ToUtf16(kyvtest::TestPath("KYVSETTING_FIXTURES") + "/models");
    }
    void TearDown() override { KyvMcl_DeviceManager_CloseDevice(device_); }

    // The command texts the printer received since the journal was cleared.
    std::vector<std::string> Received() {
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        EXPECT_TRUE(control_.Journal(&entries));
        std::vector<std::string> texts;
        for (const auto& entry : entries) {
            if (entry.kind == "command") {
                texts.push_back(entry.text);
            }
        }
        return texts;
    }

    kyvtest::TempMachineRoot root_;
    kyvemu::EmulatorProcess emulator_;
    kyvemu::EmulatorControl control_;
    KyvMclDeviceHandle device_ = nullptr;
    IKyvMclInterface* link_ = nullptr;
    std::u16string models_;
};

} // namespace

TEST_F(KyvSettingDeviceTest, SettingsTravelAsPrinterCommands) {
    KyvSettingHandle handle = KyvSetting_Create("PRN,RW", kPrinterW, u"CardModel", models_.c_str(), link_);
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(control_.ClearJournal());
    ASSERT_EQ(KyvSetting_SetValue(handle, "PStandby", "900"), 1);
    ASSERT_EQ(KyvSetting_PushValue(handle, "PStandby"), 1);
    std::vector<std::string> received = Received();
    auto at = [&](const std::string& text) { return std::find(received.begin(), received.end(), text); };
    // The bracket around the command, restoring the printer's own value (0).
    ASSERT_NE(at("Rem;1"), received.end());
    ASSERT_NE(at("Psdt;900"), received.end());
    ASSERT_NE(at("Pem;0;V"), received.end());
    EXPECT_LT(at("Rem;1"), at("Pem;2"));
    EXPECT_LT(at("Pem;2"), at("Psdt;900"));
    EXPECT_LT(at("Psdt;900"), at("Pem;0;V"));

    // Read back from the printer's answer.
    ASSERT_TRUE(control_.SetReply("Rsdt", "1200"));
    ASSERT_EQ(KyvSetting_Pull(handle), 1);
    const char* value = KyvSetting_GetValue(handle, "PStandby");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "1200");
    KyvSetting_Delete(handle);
}
