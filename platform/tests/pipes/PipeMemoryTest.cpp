// Named pipes where memory runs out: creating an instance fails with its code and leaves the name as it
// was, and an acceptor that cannot hand a client over drops that client and serves the next one.
//
// This test program's allocations fail on demand (FailingAllocations): on the thread that asks for it, or on
// every thread but the test's own (here the pipe's acceptor).
#include "platform/MachineRoot.h"
#include "platform/NamedPipe.h"

#include "FailingAllocations.h"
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
        kyvtest::ExemptThisThreadFromOtherFailures();
        ASSERT_TRUE(PrepareMachineRoot());
    }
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
                {
                    kyvtest::FailingAllocations failing(succeeding, onlyOne);
                    try {
                        server = PipeServer::Create(name, options, &error);
                    } catch (...) {
                        threw = true;
                    }
                    failures = failing.End();
                }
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
            kyvtest::FailingOtherAllocations failing(succeeding, onlyOne);
            client = PipeClient::Open(name, 1000, &error);
            // The hello comes before the hand-over: IsConnected waits until that is over. Asked on another
            // thread, so that an instance left waiting for a hand-over fails the test rather than hangs it (the
            // instance and the thread are then left as they are).
            auto asked = std::make_shared<std::promise<bool>>();
            std::future<bool> connected = asked->get_future();
            std::thread asker([asked, instance = server.get()] {
                kyvtest::ExemptThisThreadFromOtherFailures();
                asked->set_value(instance->IsConnected());
            });
            const bool answered = connected.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
            failures = failing.End();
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
