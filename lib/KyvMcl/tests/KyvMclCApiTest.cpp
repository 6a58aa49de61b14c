// The plain C program over all 33 functions of the C interface, run against the emulator's printer.
#include "KyvMclFixture.h"

#include "ChildProcess.h"

using namespace kyvmcltest;

using KyvMclCApi = KyvMclFixture;

TEST_F(KyvMclCApi, PlainCProgramCallsEveryFunctionWithGoodAndBadHandles) {
    std::string output;
    const int exitCode =
        kyvtest::RunProgram(kyvtest::TestsDir() + "/KyvMcl_c_api", {"api", kPrinterName}, 60000, &output);
    EXPECT_EQ(exitCode, 0) << output;
    EXPECT_EQ(State().session, 0) << "the program left the printer free";
    EXPECT_EQ(State().raw[4] & 0x80, 0);
}
