// The per-printer exchange lock: links exclude each other, a waiter wakes when the holder lets go, a stop
// event ends the wait, the hold bound frees a printer whose writer never reads, and a holder in another
// process that ends leaves nothing held.
#include "ExchangeLock.h"

#include "TempMachineRoot.h"

#include "platform/Event.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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
