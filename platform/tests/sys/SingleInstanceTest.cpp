/*
 * Checks that one holder at a time owns a name, that later ones can hand it a text, and that
 * ownership is free again once the owner lets go or dies. Several tests acquire the name twice
 * within this process; others run a helper program as the owner, the poster or a refused second
 * holder. Each test makes its own machine root before it acquires anything, because the lock and
 * message files live under it.
 */
#include "platform/SingleInstance.h"
#include "platform/MachineRoot.h"
#include "platform/Process.h"
#include "platform/WinError.h"

#include "ChildProcess.h"
#include "TempMachineRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace platform;

namespace {

// Also passed to the helper program, so that both processes compete for the same name.
const char* kName = "Local\\KyvernSingleInstanceTest";

std::string Holder() {
    return kyvtest::TestsDir() + "/SysSingleInstanceHolder";
}

// Waits (bounded) until the holder has written "owner" to its output file. (Probing with Acquire would race:
// the probe itself could take the lock first and make the holder give up.)
bool WaitForHolder(const std::string& outputFile) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        // Opened anew in each round, since the file may not exist yet. A line only half written
        // does not equal "owner" and is simply read again.
        std::ifstream in(outputFile);
        std::string line;
        if (std::getline(in, line) && line == "owner") {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace

TEST(SingleInstanceTest, SecondInstanceHandsItsCommandLineToTheOwner) {
    kyvtest::TempMachineRoot root;
    auto first = SingleInstance::Acquire(kName);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->IsOwner());
    auto second = SingleInstance::Acquire(kName);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->IsOwner()) << "already running";
    EXPECT_EQ(second->OwnerPid(), static_cast<uint32_t>(::getpid()));

    EXPECT_FALSE(first->WaitForPost(0));
    ASSERT_TRUE(second->Post("/SINGLE \"C:\\cards\\a b.xml\""));
    EXPECT_TRUE(first->WaitForPost(5000));
    std::string text;
    EXPECT_TRUE(first->Take(&text));
    EXPECT_EQ(text, "/SINGLE \"C:\\cards\\a b.xml\"");
    EXPECT_FALSE(first->Take(&text)) << "taken once";

    ASSERT_TRUE(second->Post("one"));
    // There is room for one post at a time, so the second has to wait and gives up after 20 ms.
    EXPECT_FALSE(second->Post("two", 20)) << "the first post is not taken yet";
    EXPECT_EQ(GetLastError(), kErrorTimeout);
    // Takes "one" while the main thread is already waiting to post "two". The null pointer drops
    // the text.
    std::thread taker([&] {
        first->WaitForPost(5000);
        first->Take(nullptr);
    });
    EXPECT_TRUE(second->Post("two", 5000)) << "posted once the owner took the first";
    // Joined before the next Take, so that only one thread uses the owner's side again.
    taker.join();
    EXPECT_TRUE(first->Take(&text));
    EXPECT_EQ(text, "two");
    // One byte over the capacity is refused outright, not cut short.
    EXPECT_FALSE(second->Post(std::string(SingleInstance::kMessageCapacity + 1, 'x')));
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);

    // The second instance outlives the owner: it sees no owner, cannot post, and can take over
    // without acquiring anew.
    first.reset();
    EXPECT_EQ(second->OwnerPid(), 0u);
    EXPECT_FALSE(second->Post("nobody"));
    EXPECT_EQ(GetLastError(), kErrorFileNotFound);
    EXPECT_TRUE(second->TryTakeOwnership());
    EXPECT_FALSE(second->Take(&text)) << "nothing stale for the new owner";
}

TEST(SingleInstanceTest, NamesBecomeSafeFileNames) {
    kyvtest::TempMachineRoot root;
    uint32_t error = 0;
    EXPECT_FALSE(SingleInstance::Acquire("", &error));
    EXPECT_EQ(error, kErrorInvalidName);
    // Used as it stands, this name would lead out of the folder through its ".." and slashes.
    auto slashed = SingleInstance::Acquire("Global\\../a/b", &error);
    ASSERT_TRUE(slashed);
    EXPECT_TRUE(slashed->IsOwner());
    // If slashes were written as %2F but percent signs left alone, this name would share the first
    // one's files and find it owned.
    auto other = SingleInstance::Acquire("Global\\..%2Fa%2Fb");
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->IsOwner()) << "a different name";
    // Longer than the 255 bytes Linux file systems commonly allow for a file name, so it has to be
    // shortened.
    auto longName = SingleInstance::Acquire(std::string(300, 'n'));
    ASSERT_TRUE(longName);
    EXPECT_TRUE(longName->IsOwner());
    DIR* dir = ::opendir(RunSubfolder("single").c_str());
    ASSERT_NE(dir, nullptr);
    int files = 0;
    while (dirent* entry = ::readdir(dir)) {
        std::string file = entry->d_name;
        if (file != "." && file != "..") {
            ++files;
            EXPECT_LT(file.size(), 220u) << file;
        }
    }
    ::closedir(dir);
    // Three accepted names with two files each give 6; the refused empty name leaves none.
    EXPECT_EQ(files, 6) << "a lock and a block per name, all inside run/single";
}

TEST(SingleInstanceTest, KilledOwnerLeavesNothingHeld) {
    kyvtest::TempMachineRoot root;
    std::string output = root.Path() + "/holder.out";
    kyvtest::ChildProcess holder(Holder(), {"hold", kName}, {}, output);
    ASSERT_TRUE(WaitForHolder(output));
    // Acquired while the helper is alive and kept past its death, so the takeover below works on
    // an instance that began as the second.
    auto later = SingleInstance::Acquire(kName);
    ASSERT_TRUE(later);
    EXPECT_FALSE(later->IsOwner());
    EXPECT_EQ(later->OwnerPid(), static_cast<uint32_t>(holder.Pid()));
    EXPECT_FALSE(later->TryTakeOwnership());
    holder.Kill(SIGKILL);
    int code = 0;
    // The kill only takes effect a little later; the lock is certain to be free once the process
    // has ended.
    ASSERT_TRUE(holder.Wait(10000, &code));
    EXPECT_TRUE(later->TryTakeOwnership());
    EXPECT_EQ(later->OwnerPid(), static_cast<uint32_t>(::getpid()));
}

TEST(SingleInstanceTest, PostFromAnotherProcess) {
    kyvtest::TempMachineRoot root;
    auto owner = SingleInstance::Acquire(kName);
    ASSERT_TRUE(owner && owner->IsOwner());
    // The helper has ended before the owner looks, so the post must outlive the process that made
    // it.
    EXPECT_EQ(kyvtest::RunProgram(Holder(), {"post", kName, "/SINGLE go"}, 10000), 0);
    ASSERT_TRUE(owner->WaitForPost(5000));
    std::string text;
    EXPECT_TRUE(owner->Take(&text));
    EXPECT_EQ(text, "/SINGLE go");
    EXPECT_EQ(kyvtest::RunProgram(Holder(), {"hold", kName}, 10000), 3) << "a second holder is refused";
}

TEST(SingleInstanceTest, ProgramsTheOwnerStartsDoNotKeepTheLock) {
    kyvtest::TempMachineRoot root;
    auto owner = SingleInstance::Acquire(kName);
    ASSERT_TRUE(owner && owner->IsOwner());
    // Started while the lock is held. Had the child inherited it, the lock would last as long as
    // the sleeper, and the Acquire after the reset would not become owner.
    auto child = Process::Start({"sleep", "30"});
    ASSERT_TRUE(child);
    owner.reset();
    auto next = SingleInstance::Acquire(kName);
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->IsOwner());
    child->Kill();
    child->Wait(10000);
}
