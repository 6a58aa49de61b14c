// The per-ribbon copies of the ribbon-dependent driver settings in the spooler's printer data, the driver's
// ribbon code read from "QLSettings", and an installed component's version, in a private machine root.
#include "../Setting/OfflinePrinter.h"

#include "PrinterInfo/RibbonSettingsCopies.h"

#include "platform/Registry.h"
#include "updatecomponents/InstalledVersion.h"

#include <gtest/gtest.h>

namespace {

using quillontest::MultiString;
using quillontest::OfflinePrinter;

class RibbonSettingsCopy : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(printer_.Ready()); }
    std::string Value(const std::string& name) {
        std::string bytes;
        const uint32_t error = printer_.Read(name, &bytes);
        return error == 0 ? bytes : "<error " + std::to_string(error) + ">";
    }
    OfflinePrinter printer_;
};

TEST_F(RibbonSettingsCopy, SaveAndLoadMoveOnlyTheRibbonKeys) {
    const std::string driver = MultiString({"Contrast", "7", "GDuplexType", "DUPLEX_CM", "IGDuplexPreset", "2",
                                            "FBlackManagement", "ALLBLACKPOINT", "IFOverlayCustom", "logo.bmp"});
    ASSERT_EQ(printer_.Write("QLSettings", driver), 0u);
    utility::SaveRibbonSettings(OfflinePrinter::kPrinter, "YMCKO");
    EXPECT_EQ(Value("YMCKO"), MultiString({"GDuplexType", "DUPLEX_CM", "IGDuplexPreset", "2", "FBlackManagement",
                                           "ALLBLACKPOINT", "IFOverlayCustom", "logo.bmp"}));

    // Another ribbon changed the driver's settings; loading the copy brings back its keys alone.
    ASSERT_EQ(printer_.Write("QLSettings", MultiString({"Contrast", "9", "GDuplexType", "DUPLEX_MM", "IGDuplexPreset",
                                                        "3", "GShortPanelManagement", "OFF"})),
              0u);
    utility::LoadRibbonSettings(OfflinePrinter::kPrinter, "YMCKO");
    EXPECT_EQ(Value("QLSettings"),
              MultiString({"Contrast", "9", "GShortPanelManagement", "OFF", "GDuplexType", "DUPLEX_CM",
                           "IGDuplexPreset", "2", "FBlackManagement", "ALLBLACKPOINT", "IFOverlayCustom", "logo.bmp"}));

    // No copy for a ribbon code: the driver's settings stay as they are.
    const std::string before = Value("QLSettings");
    utility::LoadRibbonSettings(OfflinePrinter::kPrinter, "KO");
    EXPECT_EQ(Value("QLSettings"), before);
    EXPECT_EQ(Value("KO"), "<error 2>");
}

TEST_F(RibbonSettingsCopy, ADestinationThatCannotBeReadIsNeverReplaced) {
    // The driver's settings hold more than the buffer can load: loading a copy must not store the nine keys
    // in their place.
    const std::string big = MultiString({"Contrast", "7", "IOverlay", std::string(16300, 'x')});
    ASSERT_EQ(printer_.Write("QLSettings", big), 0u);
    ASSERT_EQ(printer_.Write("YMCKO", MultiString({"GDuplexType", "DUPLEX_CM"})), 0u);
    utility::LoadRibbonSettings(OfflinePrinter::kPrinter, "YMCKO");
    EXPECT_EQ(Value("QLSettings"), big);

    // Saving over an unreadable copy keeps it too.
    ASSERT_EQ(printer_.Write("QLSettings", MultiString({"GDuplexType", "DUPLEX_MM"})), 0u);
    const std::string bigCopy = MultiString({"Other", std::string(16300, 'y')});
    ASSERT_EQ(printer_.Write("YMCKO", bigCopy), 0u);
    utility::SaveRibbonSettings(OfflinePrinter::kPrinter, "YMCKO");
    EXPECT_EQ(Value("YMCKO"), bigCopy);

    // An unknown printer changes nothing and does not fail.
    utility::SaveRibbonSettings("No Such Printer", "YMCKO");
    utility::SaveRibbonSettings(OfflinePrinter::kPrinter, nullptr);
}

TEST_F(RibbonSettingsCopy, DriverRibbonTypeIsReadFromTheDriverSettings) {
    struct Case {
        const char* stored; // null: no "GRibbonType" key
        bool result;
        const char* code;
    } cases[] = {
        {"YMCKO", true, "YMCKO"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXY", true, "ABCDEFGHIJKLMNOPQRSTUVWXY"}, // 25 characters
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", false, ""},                        // 26: does not fit
        {nullptr, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored == nullptr ? "absent" : c.stored);
        ASSERT_EQ(printer_.Write("QLSettings", c.stored == nullptr ? MultiString({"Contrast", "7"})
                                                                   : MultiString({"GRibbonType", c.stored})),
                  0u);
        char code[utility::kDriverRibbonCodeSize] = {};
        EXPECT_EQ(utility::GetDriverRibbonType(OfflinePrinter::kPrinter, code), c.result);
        EXPECT_STREQ(code, c.code);
    }
    char code[utility::kDriverRibbonCodeSize] = {};
    EXPECT_FALSE(utility::GetDriverRibbonType("No Such Printer", code));
}

TEST_F(RibbonSettingsCopy, DisplayVersionOfAnInstalledComponent) {
    namespace reg = platform::registry;
    const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KyvernSuite";
    EXPECT_EQ(updatecomponents::ReadInstalledVersion(key, updatecomponents::kCentreVersionRule), "");
    ASSERT_EQ(reg::SetString(reg::Root::LocalMachine, key, "DisplayVersion", "4.2.1.7"), 0u);
    EXPECT_EQ(updatecomponents::ReadInstalledVersion(key, updatecomponents::kCentreVersionRule), "4.2.1.7");
    ASSERT_EQ(reg::SetString(reg::Root::LocalMachine, key, "DisplayVersion", std::string(255, '9')), 0u);
    EXPECT_EQ(updatecomponents::ReadInstalledVersion(key, updatecomponents::kCentreVersionRule), std::string(255, '9'));
    ASSERT_EQ(reg::SetString(reg::Root::LocalMachine, key, "DisplayVersion", std::string(256, '9')), 0u);
    EXPECT_EQ(updatecomponents::ReadInstalledVersion(key, updatecomponents::kCentreVersionRule), "");
    ASSERT_EQ(reg::SetDword(reg::Root::LocalMachine, key, "DisplayVersion", 4), 0u);
    EXPECT_EQ(updatecomponents::ReadInstalledVersion(key, updatecomponents::kCentreVersionRule), "");
}

} // namespace
