// A centre service on a machine root that cannot be written: it names the root and says that it is read-only,
// rather than failing later at the first part that writes.
#include "SmallVolume.h"
#include "CentreProgram.h"
#include "ChildProcess.h"
#include "Service/ServiceLifecycle.h"
#include "TempMachineRoot.h"
#include "Utility/TextUtility.h"
#include "platform/MachineRoot.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <string>

TEST(QuillonSvcReadOnlyRoot, ASecondCentreNamesTheReadOnlyRootAndDoesNotStart) {
    kyvtest::TempMachineRoot root;
    voltest::SmallVolume volume(root.Path(), 8 * 1024 * 1024);
    if (!volume.Ok()) {
        GTEST_SKIP() << "no file system of the test's own: " << volume.Why();
    }
    quillontest::ProgramFolder program;
    program.WriteSampleSettings();
    // The first run holds the machine; then the root becomes read-only under it.
    quillon::ServiceComponents first;
    quillon::ClaimRefusal refusal;
    ASSERT_TRUE(quillon::ClaimMachine(&first, &refusal));
    ASSERT_TRUE(volume.MakeReadOnly()) << volume.Why();

    const std::string expected = "the machine root \"" + root.Path() + "\" is read-only; this one does not start";
    std::string output;
    EXPECT_EQ(
        kyvtest::RunProgram("/bin/sh", {"-c", "exec \"$0\" -csl 2>&1 </dev/null", program.Program()}, 30000, &output),
        1);
    EXPECT_NE(output.find("QuillonSvc: " + expected + "\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("did not start"), std::string::npos) << output;

    quillon::ServiceComponents second;
    EXPECT_FALSE(quillon::ClaimMachine(&second, &refusal));
    EXPECT_EQ(refusal.error, platform::kErrorWriteProtect);
    EXPECT_EQ(utility::ToNarrowString(refusal.message), expected);
    EXPECT_FALSE(second.machineClaim);

    // Once it can be written, the claim is the first run's as before.
    volume.MakeWritable();
    EXPECT_FALSE(quillon::ClaimMachine(&second, &refusal));
    EXPECT_EQ(refusal.error, platform::kErrorServiceAlreadyRunning);
}
