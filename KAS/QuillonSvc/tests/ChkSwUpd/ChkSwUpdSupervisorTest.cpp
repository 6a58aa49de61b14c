/*
 * These tests cover how the supervisor turns the application parameters and the stored registry
 * choice into a running or absent update check. When switched off it removes the status key and
 * creates neither manager nor pipe. When switched on it opens the pipe, and runGlobalStatus
 * decides whether the check starts, with the default state used only if that value is missing.
 * Destroying the supervisor stops the check but keeps the stored choice.
 */
#include "ChkSwUpd/ChkSwUpdSupervisor.h"
#include "ExtCom/FactoryComFlowSupervisor.h"

#include "TempMachineRoot.h"
#include "tests/TestSupport.h"

#include "platform/PipeClient.h"
#include "platform/Registry.h"
#include "platform/WinError.h"
#include "tests/FixedAppParams.h"

#include <gtest/gtest.h>

using quillon::AppParam;
using quillon::ChkSwUpdSupervisor;
namespace reg = platform::registry;

namespace {

const char kKey[] = "Software\\Kyvern Duvo Printer\\KyvQLS\\ChkSwUpd";
const char kSetup[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kyvern Ardent Suite_is1";

int64_t Dword(const char* name) {
    uint32_t value = 0;
    return reg::GetDword(reg::Root::LocalMachine, kKey, name, &value) == platform::kErrorSuccess
               ? static_cast<int64_t>(value)
               : -1;
}

// A busy error also counts as existing, since it means the pipe is there with all its instances
// taken. A successful open is a real client connection, dropped again on return.
bool PipeExists(const std::string& name) {
    uint32_t error = 0;
    auto client = platform::PipeClient::Open(name, 1000, &error);
    return client != nullptr || error == platform::kErrorPipeBusy;
}

class ChkSwUpdSupervisorTest : public ::testing::Test {
protected:
    AppParam Param(int enabled, int defState) {
        AppParam param;
        param.CheckForSWUpdateSvc = enabled;
        param.CheckForSWUpdateSvcDefState = defState;
        // This id ends the pipe name the tests look for: "T1" gives ChkSwUpdExtComT1.
        param.AppUniqueID = u"T1";
        param.SWCheckURL = "http://127.0.0.1:1/KAS";
        return param;
    }

    kyvtest::TempMachineRoot root_;
    quillontest::CapturingLogger logger_;
};

} // namespace

TEST_F(ChkSwUpdSupervisorTest, SwitchedOffRemovesTheStatusKey) {
    // Written beforehand so that the key's later absence proves it was removed, not that it never
    // existed.
    ASSERT_EQ(reg::SetDword(reg::Root::LocalMachine, kKey, "chkStatus", 1), platform::kErrorSuccess);
    quillontest::FixedAppParams params(Param(0, 1));
    ChkSwUpdSupervisor supervisor(&logger_, &params, &quillon::FactoryComFlowSupervisor::Build);
    EXPECT_TRUE(supervisor.Initialize());
    EXPECT_EQ(reg::KeyExists(reg::Root::LocalMachine, kKey), platform::kErrorFileNotFound);
    EXPECT_EQ(supervisor.Manager(), nullptr);
    EXPECT_FALSE(PipeExists("\\\\.\\pipe\\ChkSwUpdExtComT1"));
    EXPECT_TRUE(logger_.Contains("[ChkSwUpdSupervisor] [Initializing] [Service disabled]"));
    // Initialize works once per supervisor, even when that one call only found the service
    // disabled.
    EXPECT_FALSE(supervisor.Initialize());
}

TEST_F(ChkSwUpdSupervisorTest, DefaultStateStartsTheCheckOnFirstStart) {
    ASSERT_EQ(reg::SetString(reg::Root::LocalMachine, kSetup, "DisplayVersion", "2.1.0.0"), platform::kErrorSuccess);
    quillontest::FixedAppParams params(Param(1, 1));
    {
        // The inner block ends the supervisor's life, so the lines after it see what shutdown
        // leaves: runStatus back at 0, runGlobalStatus still 1 for the next start to follow.
        ChkSwUpdSupervisor supervisor(&logger_, &params, &quillon::FactoryComFlowSupervisor::Build);
        ASSERT_TRUE(supervisor.Initialize());
        EXPECT_EQ(Dword("runGlobalStatus"), 1);
        EXPECT_EQ(Dword("runStatus"), 1);
        EXPECT_EQ(Dword("chkStatus"), 0);
        EXPECT_TRUE(PipeExists("\\\\.\\pipe\\ChkSwUpdExtComT1"));
        EXPECT_FALSE(supervisor.Initialize());
    }
    EXPECT_EQ(Dword("runStatus"), 0);
    EXPECT_EQ(Dword("runGlobalStatus"), 1);
}

TEST_F(ChkSwUpdSupervisorTest, StoredChoiceWinsOverTheDefault) {
    struct Case {
        // -1 stands for "not stored", the same value Dword gives for a missing entry, so this
        // field serves both as setup and as the expected runGlobalStatus.
        int64_t stored;
        int defState;
        int64_t runStatus;
    };
    // Stored off beats default on, stored on beats default off, and with nothing stored a default
    // of off neither starts the check nor writes a choice.
    const Case cases[] = {{0, 1, 0}, {1, 0, 1}, {-1, 0, 0}};
    for (const Case& c : cases) {
        // Without this the third case would find the runGlobalStatus of 1 left by the second and
        // start the check.
        reg::DeleteKey(reg::Root::LocalMachine, kKey);
        if (c.stored >= 0) {
            reg::SetDword(reg::Root::LocalMachine, kKey, "runGlobalStatus", static_cast<uint32_t>(c.stored));
        }
        quillontest::FixedAppParams params(Param(1, c.defState));
        ChkSwUpdSupervisor supervisor(&logger_, &params, &quillon::FactoryComFlowSupervisor::Build);
        ASSERT_TRUE(supervisor.Initialize());
        EXPECT_EQ(Dword("runStatus"), c.runStatus) << c.stored << "/" << c.defState;
        EXPECT_EQ(Dword("runGlobalStatus"), c.stored) << c.stored << "/" << c.defState;
    }
}
