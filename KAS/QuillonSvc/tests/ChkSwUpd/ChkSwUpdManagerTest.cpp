/*
 * These tests run the update check against a local list server, or a file, and read the outcome
 * from the status key in a temporary registry root. Start sets runStatus and lets checks run in
 * the background after the delays of a retry table. A completed check sets chkStatus to 1 for a
 * newer version or 2 otherwise and ends the schedule, while a failed one leaves the key alone and
 * is retried. Because checks run beside the test, each result is read only after waiting for the
 * count of ended checks to rise.
 */
#include "ChkSwUpd/ChkSwUpdManager.h"

#include "ListServer.h"
#include "TempMachineRoot.h"
#include "tests/TestSupport.h"

#include "platform/Registry.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

using quillon::ChkSwUpdManager;
namespace reg = platform::registry;

namespace {

const char kKey[] = "Software\\Kyvern Duvo Printer\\KyvQLS\\ChkSwUpd";
const std::u16string kKeyW = u"Software\\Kyvern Duvo Printer\\KyvQLS\\ChkSwUpd";

// Short delays so a test sees several checks at once: 30 ms to the first check, then 20, 25, ... ms.
const std::vector<long> kFastTable = {30, 20, 25, 30, 35, 40, 45, 50, 55};

int64_t Dword(const char* name) {
    uint32_t value = 0;
    return reg::GetDword(reg::Root::LocalMachine, kKey, name, &value) == platform::kErrorSuccess
               ? static_cast<int64_t>(value)
               : -1;
}

// The marker keeps a missing value apart from one that is present but empty.
std::string Text(const char* name) {
    std::string value;
    return reg::GetString(reg::Root::LocalMachine, kKey, name, &value) == platform::kErrorSuccess ? value : "<absent>";
}

class ChkSwUpdManagerTest : public ::testing::Test {
protected:
    // Managers made in one test share the same registry key, so values left by one are seen by the
    // next unless the key is deleted. The check on Initialize is an EXPECT because ASSERT macros
    // need a function returning void.
    std::unique_ptr<ChkSwUpdManager> Make(const std::string& installed, const std::string& url,
                                          std::vector<long> table = kFastTable) {
        auto manager = std::make_unique<ChkSwUpdManager>(&logger_, std::move(table));
        EXPECT_TRUE(manager->Initialize(installed, url, "KAS", kKeyW));
        return manager;
    }
    // The count may pass the target between two polls while a failing schedule keeps retrying, so
    // this waits for "at least" rather than an exact number.
    bool WaitChecks(ChkSwUpdManager& manager, int count) {
        return quillontest::WaitUntil([&] { return manager.ChecksEnded() >= count; }, 5000);
    }

    // Tests hold their managers as locals, so those are destroyed before the registry root, logger
    // and server they work with.
    kyvtest::TempMachineRoot root_;
    quillontest::CapturingLogger logger_;
    chkswtest::ListServer server_;
};

} // namespace

TEST_F(ChkSwUpdManagerTest, NewerSameAndOlderVersionsOverHttp) {
    struct Case {
        const char* candidate;
        int64_t chkStatus;
        const char* version;
    };
    const Case cases[] = {{"2.1.0.1", 1, "2.1.0.1"}, {"2.1.0.0", 2, "<absent>"}, {"2.0.9.9", 2, "<absent>"}};
    for (const Case& c : cases) {
        // The first case writes version and chgLog; without this they would still be there when
        // the later cases expect them absent. The previous manager is already gone by now, so its
        // final stop cannot write the key again.
        reg::DeleteKey(reg::Root::LocalMachine, kKey);
        // XML text can carry an ampersand only in escaped form, so finding a plain one in chgLog
        // shows that the text was decoded on the way.
        server_.Serve(chkswtest::ListWithVersion(c.candidate, "New & better"));
        auto manager = Make("2.1.0.0", server_.BaseUrl());
        EXPECT_EQ(Dword("runStatus"), 0);
        ASSERT_EQ(manager->Start(0), 1);
        EXPECT_EQ(Dword("runStatus"), 1);
        EXPECT_EQ(Dword("chkStatus"), 0);
        // Starting with argument 0 leaves runGlobalStatus alone, and on a fresh key it stays
        // absent. Only argument 1 records the choice there.
        EXPECT_EQ(Dword("runGlobalStatus"), -1);
        ASSERT_TRUE(WaitChecks(*manager, 1)) << c.candidate;
        EXPECT_EQ(Dword("chkStatus"), c.chkStatus) << c.candidate;
        EXPECT_EQ(Text("version"), c.version) << c.candidate;
        EXPECT_EQ(Text("chgLog"), c.chkStatus == 1 ? "New & better" : "<absent>");
        EXPECT_EQ(manager->FailureCount(), 0);
        EXPECT_TRUE(logger_.Contains("[ChkSwUpdManager] [CheckSwUpd] [Pass]"));
        // A completed check ends the schedule: the state stays running with no further check.
        EXPECT_EQ(manager->State(), 2);
    }
}

TEST_F(ChkSwUpdManagerTest, ReadsTheListFromAFileUrl) {
    char dir[] = "/tmp/chksw-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // The manager is given just the directory as its base URL and adds the name check.xml itself,
    // so the file must have this name.
    const std::string path = std::string(dir) + "/check.xml";
    quillontest::WriteFile(path, chkswtest::ListWithVersion("1.0.08.0"));
    auto manager = Make("1.0.0.5", std::string("file://") + dir);
    ASSERT_EQ(manager->Start(1), 1);
    ASSERT_TRUE(WaitChecks(*manager, 1));
    // "08" reads as 0: not newer.
    EXPECT_EQ(Dword("chkStatus"), 2);
    EXPECT_EQ(Dword("runGlobalStatus"), 1);
    manager.reset();
    EXPECT_EQ(Dword("runStatus"), 0);
    EXPECT_EQ(Dword("runGlobalStatus"), 1); // the destructor's stop is not global
    unlink(path.c_str());
    rmdir(dir);
}

TEST_F(ChkSwUpdManagerTest, FailingServerFollowsTheRetryTableAndRestartsAtTheFirstDelay) {
    server_.Serve("oops", 500);
    auto manager = Make("2.1.0.0", server_.BaseUrl());
    ASSERT_EQ(manager->Start(0), 1);
    // The failure count stops at 8, the last index of the nine-entry table, so more than eight
    // failures are needed to see that it holds there.
    ASSERT_TRUE(WaitChecks(*manager, 11));
    EXPECT_EQ(manager->FailureCount(), 8); // stays at the table's last entry
    EXPECT_EQ(Dword("chkStatus"), 0);      // a failed check does not touch the key
    EXPECT_TRUE(logger_.Contains("[ChkSwUpdManager] [CheckSwUpd] [Fail]"));
    const auto times = server_.RequestTimes();
    ASSERT_GE(times.size(), 10u);
    for (size_t n = 1; n < 10; ++n) {
        // The delay after the nth failure is entry n, capped at index 8: the first gap is at least
        // 20 ms, the eighth 55 ms, and the ninth again 55 ms. Entry 0, 30 ms, is used only after a
        // start.
        const long expected = kFastTable[std::min<size_t>(n, 8)];
        const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(times[n] - times[n - 1]).count();
        // Only a lower bound is checked, with 5 ms of slack for timer rounding, because a busy
        // machine can stretch a gap by any amount.
        EXPECT_GE(gap, expected - 5) << "after failure " << n;
    }
    ASSERT_EQ(manager->Stop(0), 1);
    // A new start counts failures from 0 again, and a good list completes the check.
    server_.Serve(chkswtest::ListWithVersion("3.0.0.0"));
    // The count of ended checks carries on across Stop and Start, so the wait below has to be
    // relative to it.
    const int before = manager->ChecksEnded();
    ASSERT_EQ(manager->Start(0), 1);
    EXPECT_EQ(manager->FailureCount(), 0);
    ASSERT_TRUE(WaitChecks(*manager, before + 1));
    EXPECT_EQ(Dword("chkStatus"), 1);
    EXPECT_EQ(Text("version"), "3.0.0.0");
}

TEST_F(ChkSwUpdManagerTest, ListsThatDoNotDescribeTheSuiteFailTheCheck) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"<CmpItemList type=\"List\" version=\"1.0\"></CmpItemList>", 200}, // no entry
        {chkswtest::ListWithVersion("2.1.0"), 200},                         // three groups
        {chkswtest::ListWithVersion(" 2.1.0.1"), 200},                      // leading blank
        {"not xml at all", 200},
        {std::string(ChkSwUpdManager::kMaxListBytes + 1, ' ') + chkswtest::ListWithVersion("9.0.0.0"), 200},
        {chkswtest::ListWithVersion("9.0.0.0"), 404},
    };
    for (const auto& c : cases) {
        server_.Serve(c.first, c.second);
        auto manager = Make("2.1.0.0", server_.BaseUrl());
        ASSERT_EQ(manager->Start(0), 1);
        ASSERT_TRUE(WaitChecks(*manager, 1));
        EXPECT_EQ(manager->FailureCount(), 1) << c.first.substr(0, 60);
        EXPECT_EQ(Dword("chkStatus"), 0);
    }
    // An installed version without the form fails every check too.
    server_.Serve(chkswtest::ListWithVersion("9.0.0.0"));
    auto manager = Make("", server_.BaseUrl());
    ASSERT_EQ(manager->Start(0), 1);
    ASSERT_TRUE(WaitChecks(*manager, 2));
    // Retries go on while the test looks, so the count may already be above 2.
    EXPECT_GE(manager->FailureCount(), 2);
}

TEST_F(ChkSwUpdManagerTest, ExcludedVersionIsNotOfferedAgain) {
    auto manager = Make("2.1.0.0", server_.BaseUrl());
    // Nothing to exclude yet, and not running: nothing is written.
    manager->ExcludeCurrentUpd();
    ASSERT_EQ(manager->Start(0), 1);
    manager->ExcludeCurrentUpd();
    EXPECT_EQ(Text("excludedVer"), "<absent>");

    server_.Serve(chkswtest::ListWithVersion("2.2.0.0"));
    ASSERT_TRUE(WaitChecks(*manager, 1));
    ASSERT_EQ(Dword("chkStatus"), 1);
    manager->ExcludeCurrentUpd();
    EXPECT_EQ(Text("excludedVer"), "2.2.0.0");

    // The completed check ended the schedule, so a new one needs a restart, and Start is refused
    // with 0 while the state is still running.
    ASSERT_EQ(manager->Stop(0), 1);
    ASSERT_EQ(manager->Start(0), 1);
    ASSERT_TRUE(WaitChecks(*manager, 2));
    EXPECT_EQ(Dword("chkStatus"), 2);

    // Another offered version is compared again.
    server_.Serve(chkswtest::ListWithVersion("2.3.0.0"));
    ASSERT_EQ(manager->Stop(0), 1);
    ASSERT_EQ(manager->Start(0), 1);
    ASSERT_TRUE(WaitChecks(*manager, 3));
    EXPECT_EQ(Dword("chkStatus"), 1);
    EXPECT_EQ(Text("version"), "2.3.0.0");
}

TEST_F(ChkSwUpdManagerTest, StatesRefuseWhatTheyCannotDo) {
    ChkSwUpdManager fresh(&logger_, kFastTable);
    EXPECT_EQ(fresh.Start(1), 0); // not initialised
    EXPECT_EQ(fresh.Stop(1), 0);

    // The default table's first delay is longer than this test, so states can be examined without
    // a check changing them halfway.
    auto manager = Make("2.1.0.0", server_.BaseUrl(), ChkSwUpdManager::DefaultRetryTable());
    EXPECT_FALSE(manager->Initialize("2.1.0.0", server_.BaseUrl(), "KAS", kKeyW));
    EXPECT_EQ(manager->IsGlobalStatusUndefined(), 1);
    EXPECT_EQ(manager->IsGlobalStatusEnabled(), 0);
    EXPECT_EQ(manager->Stop(1), 0);
    ASSERT_EQ(manager->Start(1), 1);
    EXPECT_EQ(manager->Start(1), 0);
    EXPECT_EQ(manager->IsGlobalStatusUndefined(), 0);
    EXPECT_EQ(manager->IsGlobalStatusEnabled(), 1);
    ASSERT_EQ(manager->Stop(1), 1);
    EXPECT_EQ(manager->Stop(1), 0);
    EXPECT_EQ(Dword("runStatus"), 0);
    EXPECT_EQ(Dword("runGlobalStatus"), 0);
    // A global stop stores 0, which is a recorded choice and not the same as no value: the status
    // is now neither undefined nor enabled.
    EXPECT_EQ(manager->IsGlobalStatusUndefined(), 0);
    EXPECT_EQ(manager->IsGlobalStatusEnabled(), 0);
    // With the default table no check has run within the test.
    EXPECT_EQ(server_.Requests(), 0);
}

TEST_F(ChkSwUpdManagerTest, StopDuringACheckReturnsAtOnceAndTheCheckWritesNothing) {
    server_.Serve(chkswtest::ListWithVersion("9.0.0.0"));
    // Holding the response keeps the check inside its download, so that Stop arrives at exactly
    // that moment.
    server_.Hold();
    auto manager = Make("2.1.0.0", server_.BaseUrl());
    ASSERT_EQ(manager->Start(0), 1);
    ASSERT_TRUE(server_.WaitRequests(1, 5000)); // the check is now inside its download
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(manager->Stop(0), 1);
    // Requests from the pipe are not held up by the download either.
    manager->ExcludeCurrentUpd();
    // Start and Stop were both called with 0, so no global choice was stored and the status is
    // still undefined.
    EXPECT_EQ(manager->IsGlobalStatusUndefined(), 1);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_LT(took.count(), 1000);
    server_.Release();
    // The abandoned check still counts as ended. Without this wait the assertions below could pass
    // simply because the check had not yet had its chance to write.
    ASSERT_TRUE(WaitChecks(*manager, 1));
    EXPECT_EQ(Dword("chkStatus"), 0);
    EXPECT_EQ(Text("version"), "<absent>");
    EXPECT_EQ(Dword("runStatus"), 0);
}
