// Named pipes where memory runs out: creating an instance fails with its code and leaves the name as it
// was, and an acceptor that cannot hand a client over drops that client and serves the next one.
//
// This test program's operator new fails on demand: on the thread that asks for it, or on every thread but
// the test's own (here the pipe's acceptor).
#include "platform/MachineRoot.h"
#include "platform/NamedPipe.h"

#include "TempMachineRoot.h"
#include "WaitUntil.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <string>
#include <thread>

namespace {

// Allocations that still succeed on this thread before they fail; negative: none fails.
thread_local long tSucceeding = -1;
thread_local bool tOnlyOne = false; // only the first failing one fails, the later ones succeed
thread_local long tFailed = 0;
// The same for every thread but the exempt ones, counted together.
std::atomic<long> gOtherSucceeding{-1};
std::atomic<bool> gOtherOnlyOne{false};
std::atomic<long> gOtherFailed{0};
thread_local bool tExempt = false;

bool OtherThreadFails() noexcept {
    long left = gOtherSucceeding.load();
    while (left > 0 && !gOtherSucceeding.compare_exchange_weak(left, left - 1)) {
    }
    if (left != 0) {
        return false;
    }
    ++gOtherFailed;
    if (gOtherOnlyOne.load()) {
        long zero = 0;
        gOtherSucceeding.compare_exchange_strong(zero, -1);
    }
    return true;
}

void* Allocate(std::size_t size) noexcept {
    if (!tExempt && OtherThreadFails()) {
        return nullptr;
    }
    if (tSucceeding == 0) {
        ++tFailed;
        if (tOnlyOne) {
            tSucceeding = -1;
        }
        return nullptr;
    }
    if (tSucceeding > 0) {
        --tSucceeding;
    }
    return std::malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(std::size_t size) {
    void* block = Allocate(size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

} // namespace

void* operator new(std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}

using namespace platform;
using kyvtest::WaitUntil;

namespace {

constexpr const char kName[] = "\\\\.\\pipe\\KyvPipeMemoryTest";

PipeServerOptions MessageOptions(bool firstInstance = false) {
    PipeServerOptions options;
    options.firstInstance = firstInstance;
    return options;
}

// One message each way between a client and the instance it is connected to.
bool Exchange(PipeClient& client, PipeServer& server) {
    char buffer[16];
    size_t got = 0;
    return client.SetReadMode(PipeReadMode::Message) && client.Write("ping", 4, nullptr, 5000) &&
           server.Read(buffer, sizeof buffer, &got, 5000) && std::string(buffer, got) == "ping" &&
           server.Write("pong", 4, nullptr, 5000) && client.Read(buffer, sizeof buffer, &got, 5000) &&
           std::string(buffer, got) == "pong";
}

// The name is served by nobody (a first instance can be made) and that instance serves its client.
void ExpectANewServerServesAClient() {
    uint32_t error = 0;
    auto server = PipeServer::Create(kName, MessageOptions(true), &error);
    ASSERT_TRUE(server) << "the name is still held (" << error << ")";
    auto client = PipeClient::Open(kName, 5000, &error);
    ASSERT_TRUE(client) << error;
    EXPECT_FALSE(server->Connect(5000));
    EXPECT_EQ(GetLastError(), kErrorPipeConnected);
    EXPECT_TRUE(Exchange(*client, *server));
}

class PipeMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        tExempt = true;
        ASSERT_TRUE(PrepareMachineRoot());
    }
    void TearDown() override { gOtherSucceeding = -1; }
    kyvtest::TempMachineRoot root_;
};

// Each allocation of Create failing in turn, for the name's first instance and for one beside it: a failure
// is a null server with a memory code, and the name is left as it was.
TEST_F(PipeMemoryTest, CreateWithoutMemoryFailsWithItsCodeAndLeavesTheNameAsItWas) {
    for (bool beside : {false, true}) {
        for (bool onlyOne : {true, false}) {
            long failures = 1;
            for (long succeeding = 0; failures > 0; ++succeeding) {
                SCOPED_TRACE(std::string(beside ? "beside another, " : "first, ") +
                             (onlyOne ? "only allocation " : "allocations from ") + std::to_string(succeeding + 1) +
                             " failing");
                ASSERT_LT(succeeding, 5000) << "Create never got through";
                std::unique_ptr<PipeServer> existing;
                if (beside) {
                    existing = PipeServer::Create(kName, MessageOptions());
                    ASSERT_TRUE(existing);
                }
                const std::string name = kName; // made before: only Create's allocations fail
                const PipeServerOptions options = MessageOptions();
                std::unique_ptr<PipeServer> server;
                uint32_t error = 0;
                bool threw = false;
                tFailed = 0;
                tOnlyOne = onlyOne;
                tSucceeding = succeeding;
                try {
                    server = PipeServer::Create(name, options, &error);
                } catch (...) {
                    threw = true;
                }
                tSucceeding = -1;
                failures = tFailed;
                ASSERT_FALSE(threw);
                if (server) {
                    EXPECT_EQ(error, kErrorSuccess);
                } else {
                    EXPECT_TRUE(error == kErrorNotEnoughMemory || error == kErrorNoSystemResources) << error;
                    EXPECT_GT(failures, 0);
                }
                if (existing) {
                    // The other instance still takes its client, and a failed one none.
                    uint32_t code = 0;
                    auto client = PipeClient::Open(kName, 5000, &code);
                    ASSERT_TRUE(client) << code;
                    EXPECT_TRUE(existing->IsConnected() || (server && server->IsConnected()));
                }
                server.reset();
                existing.reset();
                ExpectANewServerServesAClient();
                if (HasFatalFailure()) {
                    return;
                }
            }
        }
    }
}

// Each allocation of the acceptor failing in turn while a client opens (that one alone, or it and all after it
// for as long as the client waits): the client is served whole, or told that the pipe ended or did not answer
// in time; the instance is not left waiting for a hand-over, and it serves the next client.
TEST_F(PipeMemoryTest, AnAcceptorWithoutMemoryDropsTheClientAndServesTheNext) {
    for (bool onlyOne : {true, false}) {
        long failures = 1;
        for (long succeeding = 0; failures > 0; ++succeeding) {
            SCOPED_TRACE(std::string(onlyOne ? "only allocation " : "allocations from ") +
                         std::to_string(succeeding + 1) + " failing");
            ASSERT_LT(succeeding, 5000) << "the acceptor never got through";
            uint32_t error = 0;
            auto server = PipeServer::Create(kName, MessageOptions(), &error);
            ASSERT_TRUE(server) << error;
            ASSERT_TRUE(WaitNamedPipe(kName, 10000)) << "the acceptor answers";
            const std::string name = kName;
            std::unique_ptr<PipeClient> client;
            gOtherFailed = 0;
            gOtherOnlyOne = onlyOne;
            gOtherSucceeding = succeeding;
            client = PipeClient::Open(name, 1000, &error);
            // The hello comes before the hand-over: IsConnected waits until that is over. Asked on another
            // thread, so that an instance left waiting for a hand-over fails the test rather than hangs it (the
            // instance and the thread are then left as they are).
            auto asked = std::make_shared<std::promise<bool>>();
            std::future<bool> connected = asked->get_future();
            std::thread asker([asked, instance = server.get()] {
                tExempt = true;
                asked->set_value(instance->IsConnected());
            });
            const bool answered = connected.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
            gOtherSucceeding = -1;
            failures = gOtherFailed.load();
            if (!answered) {
                asker.detach();
                server.release();
                FAIL() << "the instance waits for a hand-over that never ends";
            }
            asker.join();
            if (connected.get()) {
                ASSERT_TRUE(client);
                EXPECT_TRUE(Exchange(*client, *server)) << "a client handed over is served whole";
                continue;
            }
            if (client) {
                char buffer[8];
                EXPECT_FALSE(client->Read(buffer, sizeof buffer, nullptr, 5000));
                EXPECT_EQ(GetLastError(), kErrorBrokenPipe);
            } else {
                EXPECT_TRUE(error == kErrorSemTimeout || error == kErrorFileNotFound || error == kErrorBrokenPipe)
                    << error;
            }
            EXPECT_GT(failures, 0);
            client.reset();
            std::unique_ptr<PipeClient> next;
            EXPECT_TRUE(WaitUntil([&] { return (next = PipeClient::Open(kName, 1000, &error)) != nullptr; }, 10000))
                << error;
            ASSERT_TRUE(next);
            EXPECT_FALSE(server->Connect(5000));
            EXPECT_EQ(GetLastError(), kErrorPipeConnected);
            EXPECT_TRUE(Exchange(*next, *server));
        }
    }
}

} // namespace
