// The plain C program against a spooler printer of a private machine root: what it stores in "QLSettings" is
// the driver's list with the other programs' keys kept, and the user-interface list it only read is untouched.
#include "TestPaths.h"
#include "CardPrinterMachine.h"
#include "ChildProcess.h"
#include "TempMachineRoot.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

using kyvsettingtest::CardPrinterMachine;
using kyvsettingtest::MultiString;

TEST(KyvSettingCApiTest, PlainCProgramPullsSetsAndPushes) {
    CardPrinterMachine machine;
    ASSERT_TRUE(machine.Ready());
    ASSERT_EQ(machine.WriteList("QLSettings", MultiString({"Foreign", "keep", "Contrast", "7"})), 0u);
    const std::string ui = MultiString({"UIStandbyInfo1", "0", "UILanguage", "fr"});
    ASSERT_EQ(machine.WriteList("UISettings", ui), 0u);

    std::string output;
    int code = kyvtest::RunProgram(
        kyvtest::TestsDir() + "/KyvSetting_c_api",
        {"spooler", kyvtest::TestPath("KYVSETTING_FIXTURES") + "/models", CardPrinterMachine::kPrinter}, 30000,
        &output);
    EXPECT_EQ(code, 0) << output;

    // The driver's words ("Duplex" BOTH for the duplex type 2), an empty comment as one blank, the unbound
    // brightness absent, and the other program's pair first, where it was.
    std::string stored;
    ASSERT_EQ(machine.ReadList("QLSettings", &stored), 0u);
    EXPECT_EQ(stored, MultiString({"Foreign", "keep", "Duplex", "BOTH", "IComment", " ", "Contrast", "12"}));
    std::vector<uint8_t> raw;
    ASSERT_EQ(machine.ReadStoredBytes("QLSettings", &raw), 0u);
    EXPECT_EQ(raw.size(), 2 * stored.size());
    std::string uiAfter;
    ASSERT_EQ(machine.ReadList("UISettings", &uiAfter), 0u);
    EXPECT_EQ(uiAfter, ui);
}
