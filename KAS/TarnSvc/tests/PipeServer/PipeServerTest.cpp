// The pipe request server in this process: creation by transport name, its parameters, refused pipe names,
// stop and start again, clients that leave early or stay silent, and the session's configuration fallbacks.
#include "TarnSvcTestSupport.h"

#include "ITarnServerManager.h"
#include "TarnGenericPipeServerConnectionSupervisor.h"
#include "TarnKeys.h"
#include "TempMachineRoot.h"
#include "TransversalContextProvider.h"

#include "platform/NamedPipe.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <chrono>
#include <dirent.h>
#include <fstream>
#include <unistd.h>

using namespace Tarn;
using namespace tarntest;

namespace {

constexpr const char* kEchoHi = R"({"jsonrpc":"2.0","method":"ECHO.Echo","params":{"data":"hi"},"id":"1"})";
constexpr const char* kEchoHiAnswer = R"({"jsonrpc":"2.0","result":"hi","id":"1"})";

// A pipe server of this process over its own registry and lists.
struct PipeServer {
    explicit PipeServer(const std::string& address, ConfigList extraNames = {}, ConfigList extraValues = {})
        : registry(TransversalContextProvider::Create()), names(std::move(extraNames)), values(std::move(extraValues)) {
        registry->Initialize();
        names.insert(names.begin(), {kKeyServerAddress, kKeyUniqueId});
        values.insert(values.begin(), {address, "-1"});
        server = ITarnServerManager::Create("pipe", registry.get(), names, values);
    }
    std::unique_ptr<ITransversalContextProvider> registry;
    ConfigList names, values;
    std::unique_ptr<ITarnServerManager> server;
};

// Threads and open descriptors of this process.
int ThreadCount() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0) {
            return std::stoi(line.substr(8));
        }
    }
    return -1;
}

int OpenDescriptors() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir) != nullptr) {
            ++count;
        }
        ::closedir(dir);
    }
    return count;
}

// What each open descriptor of this process is ("3 socket:[123]"), for a failure to show what stayed open.
std::string DescriptorList() {
    std::string list;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.') {
                continue;
            }
            char target[256] = {};
            const std::string path = std::string("/proc/self/fd/") + entry->d_name;
            const ssize_t n = ::readlink(path.c_str(), target, sizeof(target) - 1);
            list +=
                std::string(entry->d_name) + " " + (n > 0 ? std::string(target, static_cast<size_t>(n)) : "?") + "\n";
        }
        ::closedir(dir);
    }
    return list;
}

std::string UniqueAddress() {
    return "TarnPipeTest" + std::to_string(::getpid());
}

TEST(TarnPipeServerTest, CreatedByTransportNameWithFixedParameters) {
    auto registry = TransversalContextProvider::Create();
    const ConfigList names = {kKeyServerAddress, "TarnServerManager.port", kKeyServerAddress};
    const ConfigList values = {"first", "9000", "second"};
    EXPECT_NE(nullptr, ITarnServerManager::Create("pipe", registry.get(), names, values));
    EXPECT_NE(nullptr, ITarnServerManager::Create("tcp", registry.get(), names, values));
    for (const char* other : {"", "Pipe", "PIPE", "udp", "pipe "}) {
        EXPECT_EQ(nullptr, ITarnServerManager::Create(other, registry.get(), names, values)) << other;
    }
    auto server = ITarnServerManager::Create("pipe", registry.get(), names, values);
    ASSERT_NE(nullptr, server);
    EXPECT_FALSE(server->IsStarted());
    EXPECT_EQ("first", server->GetParam(kKeyServerAddress)); // the first equal name wins
    EXPECT_EQ("9000", server->GetParam("TarnServerManager.port"));
    EXPECT_EQ("", server->GetParam("TarnServerManager.PORT"));
    EXPECT_EQ("", server->GetParam("not configured"));
    for (const char* name : {kKeyServerAddress, "TarnServerManager.port", "new"}) {
        EXPECT_FALSE(server->SetParam(name, "x")) << name;
    }
    EXPECT_EQ("first", server->GetParam(kKeyServerAddress));
}

TEST(TarnPipeServerTest, RefusesPipeNamesThatReachNoPipe) {
    kyvtest::TempMachineRoot root;
    // Empty, another folder, a parent folder, longer than a pipe name can be.
    for (const std::string& address : {std::string(), std::string("a/b"), std::string("..x"), std::string(600, 'p')}) {
        PipeServer pipe(address);
        ASSERT_NE(nullptr, pipe.server);
        EXPECT_FALSE(pipe.server->Start()) << address.substr(0, 20);
        EXPECT_FALSE(pipe.server->IsStarted());
        pipe.server->Stop(); // harmless on a server that never ran
    }
}

TEST(TarnPipeServerTest, StopEndsEveryConnectionAndStartServesAgain) {
    kyvtest::TempMachineRoot root;
    PipeServer pipe(UniqueAddress());
    const std::string name = "\\\\.\\pipe\\" + UniqueAddress() + "-1";
    ASSERT_TRUE(pipe.server->Start());
    EXPECT_TRUE(pipe.server->Start()); // already running
    EXPECT_TRUE(pipe.server->IsStarted());
    for (int round = 0; round < 2; ++round) {
        PipeRpcClient first, second;
        ASSERT_TRUE(first.Open(name, 5000)) << round;
        ASSERT_TRUE(second.Open(name, 5000)) << round;
        EXPECT_EQ(kEchoHiAnswer, first.Call(kEchoHi)) << round;
        EXPECT_EQ(kEchoHiAnswer, second.Call(kEchoHi)) << round;
        // The first waits for its next answer while the server stops.
        ASSERT_TRUE(first.Send(R"({"jsonrpc":"2.0","method":"ECHO.Echo","params":{"data":"late"},)"));
        pipe.server->Stop();
        EXPECT_FALSE(pipe.server->IsStarted());
        std::string message;
        EXPECT_FALSE(first.ReadMessage(&message, 5000)) << message;
        EXPECT_FALSE(second.ReadMessage(&message, 5000)) << message;
        PipeRpcClient none;
        EXPECT_FALSE(none.Open(name, 200)) << "a stopped server still listens";
        pipe.server->Stop(); // a second stop does nothing
        ASSERT_TRUE(pipe.server->Start()) << round;
    }
    PipeRpcClient after;
    ASSERT_TRUE(after.Open(name, 5000));
    EXPECT_EQ(kEchoHiAnswer, after.Call(kEchoHi));
}

TEST(TarnPipeServerTest, ClientsThatLeaveEarlyDoNotHoldTheServer) {
    kyvtest::TempMachineRoot root;
    PipeServer pipe(UniqueAddress());
    const std::string name = "\\\\.\\pipe\\" + UniqueAddress() + "-1";
    ASSERT_TRUE(pipe.server->Start());
    {
        // One call first, so that what the first request sets up once is there before the counts are taken.
        PipeRpcClient warm;
        ASSERT_TRUE(warm.Open(name, 5000));
        ASSERT_EQ(kEchoHiAnswer, warm.Call(kEchoHi));
    }
    const auto settled = [](int threads, int descriptors) {
        return [=] { return ThreadCount() <= threads && OpenDescriptors() <= descriptors; };
    };
    ASSERT_TRUE(WaitUntil(settled(ThreadCount(), OpenDescriptors()), 5000));
    const int threads = ThreadCount(), descriptors = OpenDescriptors();
    const std::string descriptorsBefore = DescriptorList();
    for (int i = 0; i < 20; ++i) {
        // Gone at once, before or after the instance saw it.
        PipeRpcClient gone;
        ASSERT_TRUE(gone.Open(name, 5000)) << i;
    }
    for (int i = 0; i < 5; ++i) {
        // Not a request, then gone: the session ends without an answer.
        PipeRpcClient wrong;
        ASSERT_TRUE(wrong.Open(name, 5000)) << i;
        ASSERT_TRUE(wrong.Send("hello"));
    }
    for (int i = 0; i < 5; ++i) {
        // Gone before its answer could be written.
        PipeRpcClient impatient;
        ASSERT_TRUE(impatient.Open(name, 5000)) << i;
        ASSERT_TRUE(impatient.Send(kEchoHi));
    }
    // Their instances and sessions are disposed of: no thread or descriptor stays behind. A session whose client
    // was gone before its instance took it may wait out its read time-out (9.9 s) first.
    EXPECT_TRUE(WaitUntil(settled(threads, descriptors), 30000))
        << ThreadCount() << " threads (" << threads << " before), " << OpenDescriptors() << " descriptors ("
        << descriptors << " before)\nbefore:\n"
        << descriptorsBefore << "now:\n"
        << DescriptorList();
    PipeRpcClient client;
    ASSERT_TRUE(client.Open(name, 5000));
    EXPECT_EQ(kEchoHiAnswer, client.Call(kEchoHi));
    EXPECT_EQ(kEchoHiAnswer, client.Call(kEchoHi));
}

TEST(TarnPipeServerTest, SilentClientIsDisconnected) {
    kyvtest::TempMachineRoot root;
    PipeServer pipe(UniqueAddress());
    const std::string name = "\\\\.\\pipe\\" + UniqueAddress() + "-1";
    ASSERT_TRUE(pipe.server->Start());
    PipeRpcClient silent;
    ASSERT_TRUE(silent.Open(name, 5000));
    const auto begin = std::chrono::steady_clock::now();
    std::string message;
    EXPECT_FALSE(silent.ReadMessage(&message, 30000)) << message;
    EXPECT_EQ(platform::kErrorBrokenPipe, platform::GetLastError());
    // The read time-out of the instance is about 10 s; a client is never cut before it.
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::seconds(9));
    // The server goes on listening.
    PipeRpcClient next;
    ASSERT_TRUE(next.Open(name, 5000));
    EXPECT_EQ(kEchoHiAnswer, next.Call(kEchoHi));
}

TEST(TarnPipeServerTest, SessionConfigurationFallbacks) {
    struct Case {
        const char* key;
        const char* value; // nullptr: the key is missing
        uint32_t receiveBufferSize;
        int32_t shutdownTimeoutMs;
        bool logRequest;
    };
    const char* size = kKeyPipeReceiveBufferSize;
    const char* timeout = kKeyPipeShutdownTimeout;
    const char* log = kKeyLogRequest;
    const Case cases[] = {
        {size, nullptr, 1024, 0, false}, {size, "16", 16, 0, false},        {size, "2,048", 2048, 0, false},
        {size, "0", 1, 0, false}, // a read of 0 bytes would never end a message
        {size, "abc", 1024, 0, false},   {size, "-5", 1024, 0, false},      {timeout, "3000", 1024, 3000, false},
        {timeout, "-1", 1024, 0, false}, {timeout, "soon", 1024, 0, false}, {log, "true", 1024, 0, true},
        {log, "True", 1024, 0, false},   {log, "true ", 1024, 0, false},    {log, "1", 1024, 0, false},
    };
    for (const Case& c : cases) {
        ConfigList names = {"other"}, values = {"x"};
        if (c.value != nullptr) {
            names.push_back(c.key);
            values.push_back(c.value);
        }
        const PipeSessionConfig config = PipeSessionConfig::FromLists(names, values);
        const std::string what = std::string(c.key) + "=" + (c.value ? c.value : "<missing>");
        EXPECT_EQ(c.receiveBufferSize, config.receiveBufferSize) << what;
        EXPECT_EQ(c.shutdownTimeoutMs, config.shutdownTimeoutMs) << what;
        EXPECT_EQ(c.logRequest, config.logRequest) << what;
    }
}

} // namespace
