// The pipe listener where memory runs out. Every allocation that Build and Start make, failing in turn (that
// one alone, or it and all after it), leaves a listener that did not start and kept nothing, or one that
// serves its client or reports the end of one that never came; a waiting listener stopped while no memory
// can be had still ends and reports it. Each time the listener's destructor returns, no worker is left kept
// for it, and the pipe answers the next client.
//
// This test program's allocations fail on demand (FailingAllocations), for the thread that asks for it only: the pipe's
// acceptor and the listeners' workers allocate as usual.
#include "PipeListener/FactoryPipeListener.h"
#include "PipeListener/ListenerWorkers.h"
#include "FailingAllocations.h"
#include "TempMachineRoot.h"
#include "tests/TestSupport.h"
#include "platform/NamedPipe.h"
#include "platform/PipeClient.h"
#include "centrepipes/LittleEndian.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <new>
#include <thread>

namespace {

using quillontest::WaitUntil;

const std::string kName = "\\\\.\\pipe\\QpipesListenerMemoryTest";
const std::u16string kWideName = u"\\\\.\\pipe\\QpipesListenerMemoryTest";

using kyvtest::FailingAllocations;

class RecordingOwner : public quillon::IPipeListenerEvent {
public:
    void OnClientConnected(quillon::IPipeListener*) override { ++connected; }
    void OnClientDisconnected(quillon::IPipeListener*) override { ++disconnected; }
    void OnClientTypeReceived(quillon::IPipeListener* listener) override { type = listener->GetClientType(); }
    std::atomic<int> connected{0};
    std::atomic<int> disconnected{0};
    std::atomic<int> type{0};
};

// A client that opens the pipe as the service's clients do (trying again while it is busy) and announces type.
bool Announce(int type) {
    std::unique_ptr<platform::PipeClient> client;
    WaitUntil([&] { return (client = platform::PipeClient::Open(kName, 1000)) != nullptr; }, 10000);
    const auto first = centrepipes::Le32Bytes(type);
    size_t moved = 0;
    return client && client->SetReadMode(platform::PipeReadMode::Message) &&
           client->Write(first.data(), first.size(), &moved, 5000);
}

// Destroys the listener on another thread; false when that did not end within the bound (the thread is
// then left to it).
bool DestroyedWithin(std::unique_ptr<quillon::IPipeListener> listener, std::chrono::seconds bound) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ended = done->get_future();
    std::thread destroyer([done, doomed = listener.release()] {
        delete doomed;
        done->set_value();
    });
    if (ended.wait_for(bound) != std::future_status::ready) {
        destroyer.detach();
        return false;
    }
    destroyer.join();
    return true;
}

class QuillonListenerMemory : public ::testing::Test {
protected:
    // A new listener of the pipe serves a client: the pipe was left as it should be.
    void ExpectTheNextClientServed() {
        RecordingOwner owner;
        std::unique_ptr<quillon::IPipeListener> next(quillon::FactoryPipeListener::Build(&logger_, &owner, kWideName));
        ASSERT_TRUE(next);
        ASSERT_EQ(next->Start(), 1);
        EXPECT_TRUE(Announce(77));
        EXPECT_TRUE(WaitUntil([&] { return owner.type.load() == 77; }, 10000));
        next->Stop();
        EXPECT_TRUE(WaitUntil([&] { return owner.disconnected.load() == 1; }, 10000));
        EXPECT_TRUE(DestroyedWithin(std::move(next), std::chrono::seconds(30)));
        EXPECT_EQ(quillon::ListenerWorkers::Instance().WorkerCount(), 0u);
    }

    kyvtest::TempMachineRoot root_;
    quillontest::CapturingLogger logger_;
};

TEST_F(QuillonListenerMemory, EachFailingAllocationOfBuildAndStartLeavesNothingOrAWorkingListener) {
    for (bool onlyOne : {true, false}) {
        long failures = 1;
        for (long succeeding = 0; failures > 0; ++succeeding) {
            SCOPED_TRACE(std::string(onlyOne ? "only allocation " : "allocations from ") +
                         std::to_string(succeeding + 1) + " failing");
            ASSERT_LT(succeeding, 5000) << "Build and Start never got through";
            RecordingOwner owner;
            std::unique_ptr<quillon::IPipeListener> listener;
            int started = 0;
            bool threw = false;
            {
                FailingAllocations failing(succeeding, onlyOne);
                try {
                    listener = quillon::FactoryPipeListener::Build(&logger_, &owner, kWideName);
                    started = listener ? listener->Start() : 0;
                } catch (...) {
                    threw = true;
                }
                failures = failing.Failed();
            }
            EXPECT_FALSE(threw) << "out of memory is a result, not an exception";
            if (failures == 0) {
                EXPECT_EQ(started, 1) << "nothing failed";
            }
            if (started == 1) {
                // Either its pipe listens and serves the client, or the run reports that none will come.
                ASSERT_TRUE(WaitUntil(
                    [&] { return owner.disconnected.load() == 1 || platform::WaitNamedPipe(kName, 100); }, 10000));
                if (owner.disconnected.load() == 0) {
                    EXPECT_TRUE(Announce(5));
                    EXPECT_TRUE(WaitUntil([&] { return owner.type.load() == 5; }, 10000));
                } else {
                    EXPECT_EQ(owner.connected.load(), 0);
                }
            }
            ASSERT_TRUE(DestroyedWithin(std::move(listener), std::chrono::seconds(30)))
                << "the destructor waits for a run that never comes";
            EXPECT_EQ(quillon::ListenerWorkers::Instance().WorkerCount(), 0u) << "a worker is still kept";
            ExpectTheNextClientServed();
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

// Stop hands the run of a waiting listener to its worker, as the pipe's notice of a client does: that takes
// no memory, so the end comes and is reported all the same.
TEST_F(QuillonListenerMemory, AWaitingListenerStoppedWithoutMemoryEndsAndReportsIt) {
    RecordingOwner owner;
    std::unique_ptr<quillon::IPipeListener> listener(quillon::FactoryPipeListener::Build(&logger_, &owner, kWideName));
    ASSERT_TRUE(listener);
    ASSERT_EQ(listener->Start(), 1);
    ASSERT_TRUE(WaitUntil([&] { return platform::WaitNamedPipe(kName, 100); }, 10000));
    bool threw = false;
    {
        FailingAllocations failing(0, false);
        try {
            listener->Stop();
        } catch (...) {
            threw = true;
        }
    }
    EXPECT_FALSE(threw);
    EXPECT_TRUE(WaitUntil([&] { return owner.disconnected.load() == 1; }, 10000));
    EXPECT_EQ(owner.connected.load(), 0);
    ASSERT_TRUE(DestroyedWithin(std::move(listener), std::chrono::seconds(30)));
    EXPECT_EQ(quillon::ListenerWorkers::Instance().WorkerCount(), 0u);
    ExpectTheNextClientServed();
}

} // namespace
