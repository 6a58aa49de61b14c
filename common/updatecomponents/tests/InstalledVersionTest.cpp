/*
 * Checks how a program's installed version is read from its uninstall key under four reading
 * rules, and through two registry views. The first test stores one value after another and
 * compares each rule's answer with a row of expected texts. The second stores the value in the
 * 32-bit view and reads it back with and without naming that view. Both create a TempMachineRoot
 * before their first registry call.
 */
#include "updatecomponents/InstalledVersion.h"

#include "ScopedEnv.h"
#include "TempMachineRoot.h"

#include "platform/Registry.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

namespace reg = platform::registry;
using updatecomponents::ReadInstalledVersion;

const std::string kKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kyvern Suite";

std::vector<uint8_t> Utf16(const std::u16string& text) {
    return platform::Utf16ToBytes(text, true);
}

// Each rule's answer for the value as stored: centre (8-bit, 256 bytes, REG_SZ), window (UTF-16, 512 bytes, any
// type), wizard (UTF-16, 512 bytes, strings), update tool (strings, no limit).
TEST(InstalledVersion, EachRuleTakesWhatFitsItsBufferAndType) {
    kyvtest::TempMachineRoot root;
    kyvtest::ScopedEnv env("KYV_TEST_SUITE_VERSION", "6.36.0.1678");
    const std::u16string accented(128, u'\u00e9'); // 256 bytes in UTF-8, 256 in UTF-16, each without terminator
    const std::string accentedUtf8 = platform::Utf16ToUtf8(accented);
    // An empty expected text means the rule gives no version. The limits count the terminator: 255
    // characters take 256 bytes in 8-bit and 512 in UTF-16 and just fit, while 256 take 257 and
    // 514 and do not.
    const struct {
        const char* name;
        std::function<uint32_t()> store; // nullptr: nothing stored
        // The number 0x34 is stored as the bytes 34 00 00 00, which read as UTF-16 are the text
        // "4"; only the rule that takes any type gets that far.
        std::string centre, window, wizard, tool;
    } cases[] = {
        {"missing", nullptr, "", "", "", ""},
        {"a version", [] { return reg::SetString(reg::Root::LocalMachine, kKey, "DisplayVersion", "4.2.1"); }, "4.2.1",
         "4.2.1", "4.2.1", "4.2.1"},
        {"255 characters",
         [] { return reg::SetString(reg::Root::LocalMachine, kKey, "DisplayVersion", std::string(255, '9')); },
         std::string(255, '9'), std::string(255, '9'), std::string(255, '9'), std::string(255, '9')},
        {"256 characters",
         [] { return reg::SetString(reg::Root::LocalMachine, kKey, "DisplayVersion", std::string(256, '9')); }, "", "",
         "", std::string(256, '9')},
        {"128 two-byte characters",
         [&] { return reg::SetStringW(reg::Root::LocalMachine, kKey, "DisplayVersion", accented); }, "", accentedUtf8,
         accentedUtf8, accentedUtf8},
        {"a number", [] { return reg::SetDword(reg::Root::LocalMachine, kKey, "DisplayVersion", 0x34); }, "", "4", "",
         ""},
        {"an expandable string",
         [] {
             return reg::SetExpandString(reg::Root::LocalMachine, kKey, "DisplayVersion", "%KYV_TEST_SUITE_VERSION%");
         },
         "", "%KYV_TEST_SUITE_VERSION%", "6.36.0.1678", "6.36.0.1678"},
        {"a zero inside a long value",
         [] {
             // 3 + 1 + 300 characters make 608 bytes in UTF-16: the whole stored length counts
             // against a limit, not the text before the zero.
             return reg::SetValue(reg::Root::LocalMachine, kKey, "DisplayVersion", reg::ValueType::String,
                                  Utf16(u"1.2" + std::u16string(1, u'\0') + std::u16string(300, u'x')));
         },
         "", "", "", "1.2"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // Otherwise a row could read what the row before it stored.
        reg::DeleteValue(reg::Root::LocalMachine, kKey, "DisplayVersion");
        if (entry.store) {
            ASSERT_EQ(entry.store(), 0u);
        }
        EXPECT_EQ(ReadInstalledVersion(kKey, updatecomponents::kCentreVersionRule), entry.centre);
        EXPECT_EQ(ReadInstalledVersion(kKey, updatecomponents::kWindowVersionRule), entry.window);
        EXPECT_EQ(ReadInstalledVersion(kKey, updatecomponents::kWizardVersionRule), entry.wizard);
        EXPECT_EQ(ReadInstalledVersion(kKey, updatecomponents::kUpdateToolVersionRule), entry.tool);
    }
}

TEST(InstalledVersion, ReadsTheViewItIsGiven) {
    kyvtest::TempMachineRoot root;
    ASSERT_EQ(reg::SetString(reg::Root::LocalMachine, kKey, "DisplayVersion", "2.1.0.5", reg::View::Wow64_32), 0u);
    // The default view must not find what was stored in the 32-bit one.
    EXPECT_EQ(ReadInstalledVersion(kKey, updatecomponents::kUpdateToolVersionRule), "");
    EXPECT_EQ(ReadInstalledVersion(kKey, updatecomponents::kUpdateToolVersionRule, reg::View::Wow64_32), "2.1.0.5");
}

} // namespace
