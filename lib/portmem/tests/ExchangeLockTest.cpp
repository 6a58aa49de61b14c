// The per-printer exchange lock: links exclude each other, a waiter wakes when the holder lets go, a stop
// event ends the wait, the hold bound frees a printer whose writer never reads, and a holder in another
// process that ends leaves nothing held. On one channel: the mark of a command waiting for its reply and the
// last status frame, shared by the device's links.
#include "ExchangeLock.h"

#include "TempMachineRoot.h"

#include "platform/Event.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using portmem::ExchangeLock;
using portmem::IoResult;
using portmem::WaitContext;
using Clock = std::chrono::steady_clock;

namespace {

long MsSince(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

class PortmemExchangeLockTest : public testing::Test {
protected:
    kyvtest::TempMachineRoot root_;
    std::shared_ptr<ExchangeLock> first_ = ExchangeLock::ForKey("tcp-127.0.0.1-9100");
    std::shared_ptr<ExchangeLock> second_ = ExchangeLock::ForKey("tcp-127.0.0.1-9100");
};

} // namespace

TEST_F(PortmemExchangeLockTest, SecondLinkWaitsUntilTheFirstLetsGo) {
    uint32_t error = 0;
    ASSERT_EQ(first_->Acquire(WaitContext(1000, {}), &error), IoResult::Ok);
    EXPECT_EQ(first_->Acquire(WaitContext(0, {}), &error), IoResult::Ok) << "a holder takes it again at once";

    const Clock::time_point start = Clock::now();
    EXPECT_EQ(second_->Acquire(WaitContext(150, {}), &error), IoResult::TimedOut);
    EXPECT_EQ(error, platform::kErrorTimeout);
    EXPECT_GE(MsSince(start), 150);

    IoResult waited = IoResult::Failed;
    std::thread waiter([&] {
        uint32_t e = 0;
        waited = second_->Acquire(WaitContext(10000, {}), &e);
    });
    first_->Release();
    const Clock::time_point released = Clock::now();
    waiter.join();
    EXPECT_EQ(waited, IoResult::Ok);
    EXPECT_LT(MsSince(released), 2000);
    EXPECT_TRUE(second_->IsHeld());
    EXPECT_FALSE(first_->IsHeld());
}

TEST_F(PortmemExchangeLockTest, StopEventEndsTheWait) {
    uint32_t error = 0;
    ASSERT_EQ(first_->Acquire(WaitContext(1000, {}), &error), IoResult::Ok);
    auto stop = platform::Event::CreateUnnamed(true, false);
    IoResult waited = IoResult::Ok;
    uint32_t waitError = 0;
    const Clock::time_point start = Clock::now();
    std::thread waiter([&] { waited = second_->Acquire(WaitContext(10000, {stop.get()}), &waitError); });
    stop->Set();
    waiter.join();
    EXPECT_EQ(waited, IoResult::Stopped);
    EXPECT_EQ(waitError, platform::kErrorOperationAborted);
    EXPECT_LT(MsSince(start), 2000);
    EXPECT_FALSE(second_->IsHeld());
}

TEST_F(PortmemExchangeLockTest, HoldBoundFreesAWriterThatNeverReads) {
    uint32_t error = 0;
    ASSERT_EQ(first_->Acquire(WaitContext(1000, {}), &error), IoResult::Ok);
    const Clock::time_point start = Clock::now();
    first_->ReleaseAfter(200);
    ASSERT_EQ(second_->Acquire(WaitContext(5000, {}), &error), IoResult::Ok);
    EXPECT_GE(MsSince(start), 190);
    EXPECT_LT(MsSince(start), 2000);
    EXPECT_FALSE(first_->Resume()) << "the bound passed: the first link no longer holds the printer";
}

TEST_F(PortmemExchangeLockTest, ACallInProgressKeepsTheLock) {
    uint32_t error = 0;
    ASSERT_EQ(first_->Acquire(WaitContext(1000, {}), &error), IoResult::Ok);
    first_->ReleaseAfter(50);
    EXPECT_TRUE(first_->Resume());
    EXPECT_EQ(second_->Acquire(WaitContext(300, {}), &error), IoResult::TimedOut);
    EXPECT_TRUE(first_->IsHeld());
}

TEST_F(PortmemExchangeLockTest, HolderInAnotherProcess) {
    int held[2];
    int done[2];
    ASSERT_EQ(pipe(held), 0);
    ASSERT_EQ(pipe(done), 0);
    const std::string path = first_->Path();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only async-signal-safe calls in the child.
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
        if (fd < 0 || flock(fd, LOCK_EX) != 0) {
            _exit(1);
        }
        char byte = 'h';
        (void)!write(held[1], &byte, 1);
        (void)!read(done[0], &byte, 1);
        _exit(0); // the lock goes with the process, without anyone touching the file
    }
    char byte = 0;
    ASSERT_EQ(read(held[0], &byte, 1), 1);
    uint32_t error = 0;
    EXPECT_EQ(first_->Acquire(WaitContext(200, {}), &error), IoResult::TimedOut);

    IoResult waited = IoResult::Failed;
    std::thread waiter([&] {
        uint32_t e = 0;
        waited = first_->Acquire(WaitContext(10000, {}), &e);
    });
    ASSERT_EQ(write(done[1], &byte, 1), 1);
    waiter.join();
    EXPECT_EQ(waited, IoResult::Ok);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {held[0], held[1], done[0], done[1]}) {
        close(fd);
    }
}

// One-channel devices: the command that waits for its reply is seen by every link of the device, of this
// process and of others, until its exchange ends however it ends (released, the hold bound, the process gone).
TEST_F(PortmemExchangeLockTest, ACommandWaitingForItsReplyIsSeenUntilItsExchangeEnds) {
    uint32_t error = 0;
    first_->NoteCommandPending();
    EXPECT_FALSE(second_->CommandPending()) << "only a holder's command waits";
    ASSERT_EQ(first_->Acquire(WaitContext(1000, {}), &error), IoResult::Ok);
    first_->NoteCommandPending();
    EXPECT_TRUE(first_->CommandPending());
    EXPECT_TRUE(second_->CommandPending());
    first_->Release();
    EXPECT_FALSE(first_->CommandPending());
    EXPECT_FALSE(second_->CommandPending());

    ASSERT_EQ(first_->Acquire(WaitContext(1000, {}), &error), IoResult::Ok);
    first_->NoteCommandPending();
    first_->ReleaseAfter(100);
    ASSERT_EQ(second_->Acquire(WaitContext(5000, {}), &error), IoResult::Ok);
    EXPECT_FALSE(second_->CommandPending()) << "the hold bound ended the exchange and its mark";
    second_->Release();

    int marked[2];
    ASSERT_EQ(pipe(marked), 0);
    std::string memo = first_->Path();
    memo.replace(memo.size() - 5, 5, ".status");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only async-signal-safe calls in the child: the mark as a link makes it, then wait to be killed.
        const int fd = open(memo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
        struct flock range {};
        range.l_type = F_RDLCK;
        range.l_whence = SEEK_SET;
        range.l_start = portmem::ChannelMemo::kMarkOffset;
        range.l_len = 1;
        if (fd < 0 || fcntl(fd, F_OFD_SETLK, &range) != 0) {
            _exit(1);
        }
        char byte = 'm';
        (void)!write(marked[1], &byte, 1);
        for (;;) {
            pause();
        }
    }
    char byte = 0;
    ASSERT_EQ(read(marked[0], &byte, 1), 1);
    EXPECT_TRUE(second_->CommandPending()) << "a command of another process";
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_FALSE(second_->CommandPending()) << "the mark went with its process";
    close(marked[0]);
    close(marked[1]);
}

// The last status frame that came on the device is shared by its links; a frame of another boot is not taken.
TEST_F(PortmemExchangeLockTest, TheLastStatusFrameIsSharedForThisBootOnly) {
    std::vector<uint8_t> frame;
    EXPECT_FALSE(second_->LastStatus(&frame)) << "none came yet";
    first_->RememberStatus({0x10, 0x20, 0x30});
    first_->RememberStatus({}); // an answer without a frame leaves the last one
    ASSERT_TRUE(second_->LastStatus(&frame));
    EXPECT_EQ(frame, (std::vector<uint8_t>{0x10, 0x20, 0x30}));
    second_->RememberStatus({0x40});
    ASSERT_TRUE(first_->LastStatus(&frame));
    EXPECT_EQ(frame, std::vector<uint8_t>{0x40});

    std::string memo = first_->Path();
    memo.replace(memo.size() - 5, 5, ".status");
    const int fd = open(memo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "00000000-0000-0000-0000-000000000000", 36, 4), 36); // the boot id after the magic
    close(fd);
    EXPECT_FALSE(first_->LastStatus(&frame));
}
