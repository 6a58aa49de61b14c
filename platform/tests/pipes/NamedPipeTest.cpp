// Named pipes across real processes: the other end is the pipe_peer helper, or a raw socket speaking the wire.
#include "platform/Event.h"
#include "platform/MachineRoot.h"
#include "platform/NamedPipe.h"
#include "platform/Path.h"
#include "platform/PipeWire.h"

#include "ChildProcess.h"
#include "TempMachineRoot.h"
#include "WaitUntil.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <time.h>
#include <unistd.h>

using namespace platform;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char kName[] = "\\\\.\\pipe\\KyvPipeTest";
constexpr uint32_t kNobody = 65534;

long long ElapsedMs(Clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

long long MonotonicNs() {
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

using kyvtest::WaitUntil;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

PipeServerOptions Options(PipeAccess access = PipeAccess::SameUser) {
    PipeServerOptions options;
    options.access = access;
    return options;
}

std::string ReadText(PipeServer& server, uint32_t timeoutMs = 5000) {
    char buffer[256];
    size_t got = 0;
    if (!server.Read(buffer, sizeof(buffer), &got, timeoutMs)) {
        return "error " + std::to_string(GetLastError());
    }
    return std::string(buffer, got);
}

// A client that speaks the wire by hand: connects, asks to open, checks the hello. -1 on failure.
int RawOpen(const std::string& name, PipeHello* hello) {
    std::string path;
    if (!PipeSocketPath(name, &path)) {
        return -1;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    uint8_t request[kPipeRequestSize];
    EncodePipeRequest(PipeRequest{kPipeRequestOpen, 0}, request);
    uint8_t answer[kPipeHelloSize];
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::send(fd, request, sizeof(request), MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof(request)) ||
        ::recv(fd, answer, sizeof(answer), MSG_WAITALL) != static_cast<ssize_t>(sizeof(answer)) ||
        !DecodePipeHello(answer, hello)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Connects a disconnected instance again, as a server does before its next client: a client that waits for
// the pipe is answered once Connect listens, then opens. Null when that fails.
std::unique_ptr<PipeClient> ConnectAgain(PipeServer& server) {
    auto connected = std::async(std::launch::async, [&] { return server.Connect(10000); });
    std::unique_ptr<PipeClient> client;
    if (WaitNamedPipe(kName, 10000)) {
        client = PipeClient::Open(kName, 5000);
    }
    if (!connected.get() || !client) {
        return nullptr;
    }
    return client;
}

class NamedPipeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(PrepareMachineRoot()); }

    static std::string Helper() { return kyvtest::TestsDir() + "/pipe_peer"; }

    // Starts the helper's echo server and waits until it listens.
    std::unique_ptr<kyvtest::ChildProcess> StartServer(const std::string& name, std::vector<std::string> args) {
        args.insert(args.begin(), {"server", name});
        auto child = std::make_unique<kyvtest::ChildProcess>(Helper(), args);
        bool listening = WaitUntil([&] { return WaitNamedPipe(name, 1000); }, 10000);
        EXPECT_TRUE(listening) << "the helper does not serve " << name;
        return child;
    }

    // Runs the helper as a client to its end; its report lines.
    std::string RunClient(const std::string& name, std::vector<std::string> steps) {
        steps.insert(steps.begin(), {"client", name});
        std::string output;
        EXPECT_EQ(kyvtest::RunProgram(Helper(), steps, 10000, &output), 0) << output;
        return output;
    }

    kyvtest::TempMachineRoot root_;
};

TEST_F(NamedPipeTest, MessagesCrossWholeAndLongOnesComeInParts) {
    auto helper = StartServer(kName, {});
    uint32_t error = 0;
    auto client = PipeClient::Open(kName, 5000, &error);
    ASSERT_TRUE(client) << error;
    EXPECT_EQ(client->Type(), PipeType::Message);
    EXPECT_EQ(client->ReadMode(), PipeReadMode::Byte) << "a new handle reads bytes until told otherwise";
    EXPECT_EQ(client->PeerPid(), static_cast<uint32_t>(helper->Pid()));
    EXPECT_EQ(client->PeerUid(), static_cast<uint32_t>(::getuid()));
    ASSERT_TRUE(client->SetReadMode(PipeReadMode::Message));

    std::vector<uint8_t> big(5 * 1024 * 1024);
    for (size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    }
    size_t count = 0;
    ASSERT_TRUE(client->Write(big.data(), big.size(), &count, 10000)) << GetLastError();
    EXPECT_EQ(count, big.size());
    std::vector<uint8_t> back(big.size() + 4096);
    ASSERT_TRUE(client->Read(back.data(), back.size(), &count, 10000)) << GetLastError();
    ASSERT_EQ(count, big.size());
    EXPECT_TRUE(std::equal(big.begin(), big.end(), back.begin()));

    // An empty message crosses as one, and the messages around it keep their bounds.
    for (const std::string& text : {std::string("first"), std::string(), std::string("second")}) {
        ASSERT_TRUE(client->Write(text.data(), text.size(), &count, 5000));
    }
    for (const std::string& text : {std::string("first"), std::string(), std::string("second")}) {
        ASSERT_TRUE(client->Read(back.data(), back.size(), &count, 5000)) << GetLastError();
        EXPECT_EQ(std::string(reinterpret_cast<char*>(back.data()), count), text);
    }

    // A smaller buffer gets "more data" and the rest of the message stays for the next read.
    std::string hundred;
    for (int i = 0; i < 100; ++i) {
        hundred += static_cast<char>('A' + i % 26);
    }
    ASSERT_TRUE(client->Write(hundred.data(), hundred.size(), &count, 5000));
    char part[100];
    EXPECT_FALSE(client->Read(part, 30, &count, 5000));
    EXPECT_EQ(GetLastError(), kErrorMoreData);
    ASSERT_EQ(count, 30u);
    EXPECT_EQ(std::string(part, 30), hundred.substr(0, 30));
    EXPECT_TRUE(client->Read(part, sizeof(part), &count, 5000));
    ASSERT_EQ(count, 70u);
    EXPECT_EQ(std::string(part, 70), hundred.substr(30));

    // A transaction is a write then a read, with the same rules for a short buffer.
    std::vector<uint8_t> record(1184);
    for (size_t i = 0; i < record.size(); ++i) {
        record[i] = static_cast<uint8_t>(i);
    }
    std::vector<uint8_t> answer(1184);
    ASSERT_TRUE(client->Transact(record.data(), record.size(), answer.data(), answer.size(), &count, 5000));
    EXPECT_EQ(count, record.size());
    EXPECT_EQ(answer, record);
    EXPECT_FALSE(client->Transact(record.data(), record.size(), answer.data(), 10, &count, 5000));
    EXPECT_EQ(GetLastError(), kErrorMoreData);
    EXPECT_EQ(count, 10u);
    EXPECT_TRUE(client->Read(answer.data(), answer.size(), &count, 5000));
    EXPECT_EQ(count, record.size() - 10);
    ASSERT_TRUE(client->SetReadMode(PipeReadMode::Byte));
    EXPECT_FALSE(client->Transact(record.data(), record.size(), answer.data(), answer.size(), &count, 5000));
    EXPECT_EQ(GetLastError(), kErrorBadPipe);
}

TEST_F(NamedPipeTest, BusyUntilAnInstanceListensAgain) {
    auto helper = StartServer(kName, {"instances=1", "max=1", "timeout=300"});
    uint32_t error = 0;
    auto first = PipeClient::Open(kName, 5000, &error);
    ASSERT_TRUE(first) << error;
    EXPECT_FALSE(PipeClient::Open(kName, 5000, &error));
    EXPECT_EQ(error, kErrorPipeBusy);

    auto start = Clock::now();
    EXPECT_FALSE(WaitNamedPipe(kName, 100));
    EXPECT_EQ(GetLastError(), kErrorSemTimeout);
    EXPECT_GE(ElapsedMs(start), 90);
    start = Clock::now();
    EXPECT_FALSE(WaitNamedPipe(kName, kPipeWaitDefault));
    EXPECT_EQ(GetLastError(), kErrorSemTimeout);
    EXPECT_GE(ElapsedMs(start), 280) << "the server's default time-out is 300 ms";
    EXPECT_LT(ElapsedMs(start), 3000);

    auto waited = std::async(std::launch::async, [] {
        bool ok = WaitNamedPipe(kName, 10000);
        return ok ? kErrorSuccess : GetLastError();
    });
    first->Close(); // the server reads the end, disconnects and connects again
    ASSERT_EQ(waited.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(waited.get(), kErrorSuccess);
    auto second = PipeClient::Open(kName, 5000, &error);
    ASSERT_TRUE(second) << error;
    ASSERT_TRUE(second->SetReadMode(PipeReadMode::Message));
    char answer[8];
    size_t count = 0;
    EXPECT_TRUE(second->Transact("again", 5, answer, sizeof(answer), &count, 5000));
    EXPECT_EQ(std::string(answer, count), "again");
}

TEST_F(NamedPipeTest, AbsentPipesFailAtOnce) {
    auto start = Clock::now();
    uint32_t error = 0;
    EXPECT_FALSE(PipeClient::Open("NobodyServesThis", 5000, &error));
    EXPECT_EQ(error, kErrorFileNotFound);
    EXPECT_FALSE(WaitNamedPipe("NobodyServesThis", 5000));
    EXPECT_EQ(GetLastError(), kErrorFileNotFound);

    // A socket file that no server answers on is absent too.
    std::string stale;
    ASSERT_TRUE(PipeSocketPath("Stale", &stale));
    RunSubfolder("pipe");
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, stale.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    EXPECT_FALSE(PipeClient::Open("Stale", 5000, &error));
    EXPECT_EQ(error, kErrorFileNotFound);
    EXPECT_FALSE(WaitNamedPipe("Stale", 5000));
    EXPECT_EQ(GetLastError(), kErrorFileNotFound);
    EXPECT_LT(ElapsedMs(start), 4000) << "absent pipes must not wait out their 5 s";

    // A server that dies leaves its socket file behind: absent, and the name can be served again.
    std::string crashed;
    ASSERT_TRUE(PipeSocketPath("Crashed", &crashed));
    auto helper = StartServer("Crashed", {});
    helper->Kill(SIGKILL);
    int code = 0;
    ASSERT_TRUE(helper->Wait(5000, &code));
    EXPECT_TRUE(PathExists(crashed));
    EXPECT_FALSE(PipeClient::Open("Crashed", 5000, &error));
    EXPECT_EQ(error, kErrorFileNotFound);
    auto server = PipeServer::Create("Crashed", Options(), &error);
    ASSERT_TRUE(server) << error;
    auto client = PipeClient::Open("Crashed", 5000, &error);
    EXPECT_TRUE(client) << error;

    // Closing the last instance removes the pipe.
    server->Close();
    EXPECT_FALSE(PathExists(crashed));
    EXPECT_FALSE(PipeClient::Open("Crashed", 5000, &error));
    EXPECT_EQ(error, kErrorFileNotFound);
}

TEST_F(NamedPipeTest, BadNamesAreRefusedAndLongNamesHashed) {
    const std::string bad[] = {
        "",
        "\\\\.\\pipe\\",
        "a/b",
        "..",
        "x..y",
        "../../etc/passwd",
        std::string("nul\0inside", 10),
        "\\\\host\\pipe\\remote",
        "\\\\.\\mailslot\\other",
        std::string(kPipeMaxNameUnits + 1, 'n'),
    };
    for (const std::string& name : bad) {
        uint32_t error = 0;
        EXPECT_FALSE(PipeServer::Create(name, Options(), &error)) << name;
        EXPECT_EQ(error, kErrorBadPathname) << name;
        EXPECT_FALSE(PipeClient::Open(name, 1000, &error)) << name;
        EXPECT_EQ(error, kErrorBadPathname) << name;
        EXPECT_FALSE(WaitNamedPipe(name, 1000)) << name;
        EXPECT_EQ(GetLastError(), kErrorBadPathname) << name;
    }

    std::string plain, prefixed, upper;
    ASSERT_TRUE(PipeSocketPath("Same", &plain));
    ASSERT_TRUE(PipeSocketPath("\\\\.\\pipe\\Same", &prefixed));
    ASSERT_TRUE(PipeSocketPath("\\\\.\\PIPE\\Same", &upper));
    EXPECT_EQ(plain, RunSubfolder("pipe") + "/Same");
    EXPECT_EQ(prefixed, plain);
    EXPECT_EQ(upper, plain);

    // Names too long for a socket address are hashed: stable, distinct, and served like any other.
    std::string longest(kPipeMaxNameUnits, 'L');
    std::string accented;
    for (uint32_t i = 0; i < kPipeMaxNameUnits; ++i) {
        accented += "\xc3\xa9"; // one UTF-16 unit in two bytes
    }
    std::string other = longest.substr(1) + "M";
    std::string paths[3];
    ASSERT_TRUE(PipeSocketPath(longest, &paths[0]));
    ASSERT_TRUE(PipeSocketPath(accented, &paths[1]));
    ASSERT_TRUE(PipeSocketPath(other, &paths[2]));
    for (const std::string& path : paths) {
        EXPECT_LT(path.size(), sizeof(sockaddr_un::sun_path));
        EXPECT_EQ(FileNameOf(path).compare(0, 3, "..h"), 0) << path;
    }
    EXPECT_NE(paths[0], paths[1]);
    EXPECT_NE(paths[0], paths[2]);
    for (const std::string& name : {longest, accented}) {
        uint32_t error = 0;
        auto server = PipeServer::Create("\\\\.\\pipe\\" + name, Options(), &error);
        ASSERT_TRUE(server) << error;
        EXPECT_EQ(RunClient(name, {"open", "write=long"}), "open=0\nwrite=0\n");
        EXPECT_EQ(ReadText(*server), "long");
    }
}

TEST_F(NamedPipeTest, StopEventFromAnotherProcessEndsABlockedReadAtOnce) {
    auto go = Event::Create("Local\\KyvPipeTestGo", true, false);
    auto stop = Event::Create("Local\\KyvPipeTestStop", true, false);
    ASSERT_TRUE(go && stop);
    uint32_t error = 0;
    auto server = PipeServer::Create(kName, Options(), &error);
    ASSERT_TRUE(server) << error;
    kyvtest::ChildProcess client(Helper(), {"client", kName, "open", "hold"});
    ASSERT_TRUE(server->Connect(5000) || GetLastError() == kErrorPipeConnected) << GetLastError();

    std::string report = root_.Path() + "/stopper.out";
    kyvtest::ChildProcess stopper(Helper(), {"stopper", "Local\\KyvPipeTestGo", "Local\\KyvPipeTestStop"}, {}, report);
    std::atomic<bool> reading{false};
    long long returnedNs = 0;
    uint32_t readError = 0;
    std::thread reader([&] {
        char buffer[16];
        size_t count = 0;
        reading = true;
        bool ok = server->Read(buffer, sizeof(buffer), &count, 10000, {stop.get()});
        returnedNs = MonotonicNs();
        readError = ok ? kErrorSuccess : GetLastError();
    });
    ASSERT_TRUE(WaitUntil([&] { return reading.load(); }, 5000));
    go->Set(); // the stopper wakes, notes the time and sets the stop event while the read is blocked
    reader.join();
    int code = 0;
    ASSERT_TRUE(stopper.Wait(5000, &code));
    std::string text = ReadFile(report);
    ASSERT_EQ(text.compare(0, 4, "set="), 0) << text;
    long long setNs = std::stoll(text.substr(4));
    EXPECT_EQ(readError, kErrorOperationAborted);
    RecordProperty("stop_latency_us", std::to_string((returnedNs - setNs) / 1000));
    EXPECT_GE(returnedNs, setNs);
    // Ended by the stop, long before its own 10 s time-out; the bound leaves room for a busy machine's scheduling
    // (the latency itself is recorded above).
    EXPECT_LT(returnedNs - setNs, 3000LL * 1000 * 1000)
        << "the read ended " << (returnedNs - setNs) / 1000 << " us after the stop event was set";
}

TEST_F(NamedPipeTest, StopEventsWinOverWhatIsReady) {
    auto stop = Event::CreateUnnamed(true, true);
    uint32_t error = 0;
    auto server = PipeServer::Create(kName, Options(), &error);
    ASSERT_TRUE(server) << error;
    auto client = PipeClient::Open(kName, 5000, &error);
    ASSERT_TRUE(client) << error;
    ASSERT_TRUE(client->Write("data", 4, nullptr, 5000));

    EXPECT_FALSE(server->Connect(1000, {stop.get()}));
    EXPECT_EQ(GetLastError(), kErrorOperationAborted) << "a stop wins over a client that is there";
    char buffer[16];
    size_t count = 0;
    EXPECT_FALSE(server->Read(buffer, sizeof(buffer), &count, 1000, {stop.get()}));
    EXPECT_EQ(GetLastError(), kErrorOperationAborted) << "a stop wins over data that is there";
    EXPECT_FALSE(client->Write("x", 1, nullptr, 1000, {stop.get()}));
    EXPECT_EQ(GetLastError(), kErrorOperationAborted);
    EXPECT_FALSE(WaitNamedPipe(kName, 1000, {stop.get()}));
    EXPECT_EQ(GetLastError(), kErrorOperationAborted);

    // Nothing was taken: the connection goes on.
    stop->Reset();
    EXPECT_FALSE(server->Connect(1000, {stop.get()}));
    EXPECT_EQ(GetLastError(), kErrorPipeConnected);
    ASSERT_TRUE(server->Read(buffer, sizeof(buffer), &count, 1000, {stop.get()}));
    EXPECT_EQ(std::string(buffer, count), "data");
}

TEST_F(NamedPipeTest, CloseFromAnotherThreadEndsBlockedCalls) {
    uint32_t error = 0;
    auto idle = PipeServer::Create("Idle", Options(), &error);
    ASSERT_TRUE(idle) << error;
    auto connecting = std::async(std::launch::async, [&] {
        bool ok = idle->Connect();
        return ok ? kErrorSuccess : GetLastError();
    });
    auto server = PipeServer::Create(kName, Options(), &error);
    ASSERT_TRUE(server) << error;
    auto client = PipeClient::Open(kName, 5000, &error);
    ASSERT_TRUE(client) << error;
    std::atomic<bool> started{false};
    auto reading = std::async(std::launch::async, [&] {
        char buffer[16];
        started = true;
        bool ok = client->Read(buffer, sizeof(buffer), nullptr);
        return ok ? kErrorSuccess : GetLastError();
    });
    ASSERT_TRUE(WaitUntil([&] { return started.load(); }, 5000));
    idle->Close();
    client->Close();
    ASSERT_EQ(connecting.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(connecting.get(), kErrorInvalidHandle);
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    uint32_t readError = reading.get();
    // Blocked, the read sees the pipe end; if Close came first, the handle is already gone.
    EXPECT_TRUE(readError == kErrorBrokenPipe || readError == kErrorInvalidHandle) << readError;
    EXPECT_FALSE(client->Write("x", 1, nullptr));
    EXPECT_EQ(GetLastError(), kErrorInvalidHandle);
    // The server's instance sees its client gone.
    EXPECT_EQ(ReadText(*server), "error " + std::to_string(kErrorBrokenPipe));
}

TEST_F(NamedPipeTest, SameUserPipeRefusesOtherUsers) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run a peer under another user id";
    }
    // Let user 65534 reach this private root's pipe and lock folders; the pipe's own rules are under test.
    ASSERT_EQ(::chmod(root_.Path().c_str(), 0711), 0);
    ASSERT_EQ(::chmod(RunFolder().c_str(), 02771), 0);
    ASSERT_EQ(::chmod(RunSubfolder("pipe").c_str(), 01777), 0);
    ASSERT_EQ(::chmod(RunSubfolder("lock").c_str(), 01777), 0);
    const std::string uid = "uid=" + std::to_string(kNobody);
    uint32_t error = 0;

    auto sameUser = PipeServer::Create("SameUser", Options(PipeAccess::SameUser), &error);
    ASSERT_TRUE(sameUser) << error;
    EXPECT_EQ(RunClient("SameUser", {uid, "open"}), "open=5\n");
    EXPECT_FALSE(sameUser->IsConnected());

    // Local users may all connect; the instance shows who its client is.
    auto local = PipeServer::Create("LocalUsers", Options(PipeAccess::LocalUsers), &error);
    ASSERT_TRUE(local) << error;
    std::string report = root_.Path() + "/client.out";
    kyvtest::ChildProcess other(Helper(), {"client", "LocalUsers", uid, "open", "write=hi", "hold"}, {}, report);
    EXPECT_TRUE(local->Connect(5000) || GetLastError() == kErrorPipeConnected) << GetLastError();
    EXPECT_EQ(ReadText(*local), "hi") << ReadFile(report);
    EXPECT_EQ(local->PeerUid(), kNobody);
    EXPECT_EQ(local->PeerPid(), static_cast<uint32_t>(other.Pid()));

    // The check is the peer's credentials, not only the socket's mode: root reaches the socket of a server
    // running as 65534 but is still refused.
    auto helper = StartServer("NobodysPipe", {uid, "access=user"});
    EXPECT_FALSE(PipeClient::Open("NobodysPipe", 5000, &error));
    EXPECT_EQ(error, kErrorAccessDenied);
}

TEST_F(NamedPipeTest, SameProcessPipeAdmitsOnlyItsOwnProcess) {
    uint32_t error = 0;
    auto server = PipeServer::Create(kName, Options(PipeAccess::SameProcess), &error);
    ASSERT_TRUE(server) << error;
    EXPECT_EQ(RunClient(kName, {"open"}), "open=5\n");
    auto client = PipeClient::Open(kName, 5000, &error);
    ASSERT_TRUE(client) << error;
    EXPECT_EQ(server->PeerPid(), static_cast<uint32_t>(::getpid()));
}

TEST_F(NamedPipeTest, ConnectReportsClientsThatCameBeforeAndListensAgainAfterDisconnect) {
    uint32_t error = 0;
    auto server = PipeServer::Create(kName, Options(), &error);
    ASSERT_TRUE(server) << error;
    EXPECT_EQ(server->PeerPid(), kPipeNoPeer);

    // A client that arrives before Connect is connected already: Connect says so with 535.
    std::string report = root_.Path() + "/early.out";
    kyvtest::ChildProcess early(Helper(), {"client", kName, "open", "write=early", "hold"}, {}, report);
    ASSERT_TRUE(WaitUntil([&] { return server->IsConnected(); }, 5000));
    EXPECT_EQ(ReadText(*server), "early");
    EXPECT_FALSE(server->Connect(1000));
    EXPECT_EQ(GetLastError(), kErrorPipeConnected);
    EXPECT_EQ(server->PeerPid(), static_cast<uint32_t>(early.Pid()));
    EXPECT_EQ(server->PeerUid(), static_cast<uint32_t>(::getuid()));

    // Disconnect ends the client's pipe; the instance takes no client until it connects again.
    ASSERT_TRUE(server->Disconnect());
    EXPECT_FALSE(server->IsConnected());
    EXPECT_EQ(server->PeerPid(), kPipeNoPeer);
    int code = -1;
    ASSERT_TRUE(early.Wait(5000, &code));
    EXPECT_NE(ReadFile(report).find("hold=109"), std::string::npos) << ReadFile(report);
    char buffer[8];
    EXPECT_FALSE(server->Read(buffer, sizeof(buffer), nullptr, 100));
    EXPECT_EQ(GetLastError(), kErrorPipeNotConnected);
    EXPECT_FALSE(server->Write("x", 1, nullptr, 100));
    EXPECT_EQ(GetLastError(), kErrorPipeNotConnected);

    // A Connect that waited in vain leaves the instance listening: a client that came and went before the
    // next Connect is reported with 232, and the instance is disconnected and reused.
    auto start = Clock::now();
    EXPECT_FALSE(server->Connect(100));
    EXPECT_EQ(GetLastError(), kErrorSemTimeout);
    EXPECT_GE(ElapsedMs(start), 90);
    EXPECT_EQ(RunClient(kName, {"open"}), "open=0\n");
    EXPECT_FALSE(server->Connect(1000));
    EXPECT_EQ(GetLastError(), kErrorNoData);
    ASSERT_TRUE(server->Disconnect());

    auto connected = std::async(std::launch::async, [&] {
        bool ok = server->Connect(5000);
        return ok ? kErrorSuccess : GetLastError();
    });
    ASSERT_TRUE(WaitNamedPipe(kName, 5000)) << "the instance listens once Connect is called";
    kyvtest::ChildProcess late(Helper(), {"client", kName, "open", "write=late", "hold"});
    ASSERT_EQ(connected.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    uint32_t result = connected.get();
    EXPECT_TRUE(result == kErrorSuccess || result == kErrorPipeConnected) << result;
    EXPECT_EQ(ReadText(*server), "late");
    EXPECT_EQ(server->PeerPid(), static_cast<uint32_t>(late.Pid()));
}

// After Disconnect an instance is not there for clients until its server connects again: a client finds
// the pipe busy (231) unless another instance listens, WaitNamedPipe waits for the Connect, and the client
// that tries again on 231 as the pipe's clients do is served with nothing it sent lost.
TEST_F(NamedPipeTest, DisconnectedInstanceIsBusyUntilItsServerConnectsAgain) {
    uint32_t error = 0;
    auto server = PipeServer::Create(kName, Options(), &error);
    ASSERT_TRUE(server) << error;
    auto first = PipeClient::Open(kName, 5000, &error);
    ASSERT_TRUE(first) << error;
    EXPECT_FALSE(server->Connect(1000));
    EXPECT_EQ(GetLastError(), kErrorPipeConnected);
    ASSERT_TRUE(server->Disconnect());

    for (const char* how : {"Connect", "ConnectNotify"}) {
        SCOPED_TRACE(how);
        EXPECT_FALSE(PipeClient::Open(kName, 5000, &error));
        EXPECT_EQ(error, kErrorPipeBusy);
        EXPECT_FALSE(WaitNamedPipe(kName, 100));
        EXPECT_EQ(GetLastError(), kErrorSemTimeout);
        EXPECT_FALSE(server->IsConnected()) << "the busy client was not handed to the instance";

        // A client that waits for the pipe, then opens again.
        auto retried = std::async(std::launch::async, [] {
            uint32_t code = 0;
            std::unique_ptr<PipeClient> client;
            while (!(client = PipeClient::Open(kName, 5000, &code)) && code == kErrorPipeBusy) {
                if (!WaitNamedPipe(kName, 10000)) {
                    break;
                }
            }
            if (client && client->SetReadMode(PipeReadMode::Message) &&
                !client->Write("after busy", 10, nullptr, 5000)) {
                client.reset();
            }
            return client;
        });
        std::atomic<int> notices{0};
        if (std::string(how) == "Connect") {
            EXPECT_TRUE(server->Connect(10000) || GetLastError() == kErrorPipeConnected) << GetLastError();
        } else {
            ASSERT_TRUE(server->ConnectNotify([&] { ++notices; }));
            EXPECT_TRUE(WaitUntil([&] { return notices.load() == 1; }, 10000));
        }
        ASSERT_EQ(retried.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        auto client = retried.get();
        ASSERT_TRUE(client);
        EXPECT_EQ(ReadText(*server), "after busy");
        ASSERT_TRUE(server->Write("answer", 6, nullptr, 5000));
        char buffer[16];
        size_t got = 0;
        ASSERT_TRUE(client->Read(buffer, sizeof(buffer), &got, 5000));
        EXPECT_EQ(std::string(buffer, got), "answer");
        ASSERT_TRUE(server->Disconnect());
    }

    // Beside a disconnected instance a listening one takes the client; the disconnected one stays without.
    auto other = PipeServer::Create(kName, Options(), &error);
    ASSERT_TRUE(other) << error;
    auto next = PipeClient::Open(kName, 5000, &error);
    ASSERT_TRUE(next) << error;
    EXPECT_TRUE(other->IsConnected());
    EXPECT_FALSE(server->IsConnected());
    EXPECT_FALSE(PipeClient::Open(kName, 5000, &error));
    EXPECT_EQ(error, kErrorPipeBusy);
}

TEST_F(NamedPipeTest, BytePipesAndByteReadModeCarryPlainBytes) {
    uint32_t error = 0;
    PipeServerOptions byteOptions = Options();
    byteOptions.type = PipeType::Byte;
    byteOptions.readMode = PipeReadMode::Message;
    EXPECT_FALSE(PipeServer::Create("Bytes", byteOptions, &error));
    EXPECT_EQ(error, kErrorInvalidParameter);
    byteOptions.readMode = PipeReadMode::Byte;
    auto server = PipeServer::Create("Bytes", byteOptions, &error);
    ASSERT_TRUE(server) << error;
    EXPECT_FALSE(server->SetReadMode(PipeReadMode::Message));
    EXPECT_EQ(GetLastError(), kErrorInvalidParameter);

    // On the wire a byte pipe carries the bytes alone, in both directions.
    PipeHello hello;
    int raw = RawOpen("Bytes", &hello);
    ASSERT_GE(raw, 0);
    EXPECT_EQ(hello.result, kErrorSuccess);
    EXPECT_EQ(hello.flags & kPipeHelloMessageType, 0u);
    ASSERT_EQ(::send(raw, "abcdef", 6, MSG_NOSIGNAL), 6);
    std::string got;
    while (got.size() < 6) {
        std::string piece = ReadText(*server);
        ASSERT_EQ(piece.find("error"), std::string::npos) << piece;
        got += piece;
    }
    EXPECT_EQ(got, "abcdef");
    ASSERT_TRUE(server->Write("xyz", 3, nullptr, 1000));
    char back[8];
    EXPECT_EQ(::recv(raw, back, sizeof(back), 0), 3);
    EXPECT_EQ(std::string(back, 3), "xyz");
    ::close(raw);

    // A message pipe read in byte mode runs across message bounds.
    auto messages = PipeServer::Create(kName, Options(), &error);
    ASSERT_TRUE(messages) << error;
    auto client = PipeClient::Open(kName, 5000, &error);
    ASSERT_TRUE(client) << error;
    ASSERT_TRUE(messages->Write("abc", 3, nullptr, 1000));
    ASSERT_TRUE(messages->Write("", 0, nullptr, 1000));
    ASSERT_TRUE(messages->Write("def", 3, nullptr, 1000));
    ASSERT_TRUE(messages->Write("ghi", 3, nullptr, 1000));
    size_t count = 0;
    ASSERT_TRUE(client->Read(back, 6, &count, 1000));
    EXPECT_EQ(std::string(back, count), "abcdef");
    ASSERT_TRUE(client->SetReadMode(PipeReadMode::Message));
    ASSERT_TRUE(client->Read(back, sizeof(back), &count, 1000));
    EXPECT_EQ(std::string(back, count), "ghi");
}

TEST_F(NamedPipeTest, TimeOutInTheMiddleOfAMessageBreaksTheConnection) {
    uint32_t error = 0;
    auto server = PipeServer::Create(kName, Options(), &error);
    ASSERT_TRUE(server) << error;

    // The peer sends the head of a 1000-byte message and stalls.
    PipeHello hello;
    int raw = RawOpen(kName, &hello);
    ASSERT_GE(raw, 0);
    EXPECT_EQ(hello.flags & kPipeHelloMessageType, kPipeHelloMessageType);
    uint8_t head[4 + 10] = {};
    PutLe32(head, 1000);
    ASSERT_EQ(::send(raw, head, sizeof(head), MSG_NOSIGNAL), static_cast<ssize_t>(sizeof(head)));
    std::vector<char> buffer(1000);
    size_t count = 0;
    EXPECT_FALSE(server->Read(buffer.data(), buffer.size(), &count, 100));
    EXPECT_EQ(GetLastError(), kErrorSemTimeout);
    EXPECT_FALSE(server->Read(buffer.data(), buffer.size(), &count, 100));
    EXPECT_EQ(GetLastError(), kErrorBrokenPipe);
    EXPECT_FALSE(server->Write("x", 1, nullptr, 100));
    EXPECT_EQ(GetLastError(), kErrorNoData);
    pollfd pfd{raw, POLLIN, 0};
    ASSERT_EQ(::poll(&pfd, 1, 5000), 1);
    EXPECT_EQ(::recv(raw, buffer.data(), buffer.size(), 0), 0) << "the peer sees the pipe end";
    ::close(raw);

    // A read that times out before any of a message came loses nothing.
    ASSERT_TRUE(server->Disconnect());
    auto client = ConnectAgain(*server);
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->SetReadMode(PipeReadMode::Message));
    EXPECT_FALSE(server->Read(buffer.data(), buffer.size(), &count, 50));
    EXPECT_EQ(GetLastError(), kErrorSemTimeout);
    ASSERT_TRUE(client->Write("fine", 4, nullptr, 1000));
    EXPECT_EQ(ReadText(*server), "fine");

    // A write cut short by its time-out: the client reads the end instead of half a message.
    std::vector<uint8_t> big(5 * 1024 * 1024, 0x5A);
    EXPECT_FALSE(server->Write(big.data(), big.size(), &count, 100));
    EXPECT_EQ(GetLastError(), kErrorSemTimeout);
    EXPECT_FALSE(server->Write("x", 1, nullptr, 100));
    EXPECT_EQ(GetLastError(), kErrorNoData);
    EXPECT_FALSE(client->Read(big.data(), big.size(), &count, 5000));
    EXPECT_EQ(GetLastError(), kErrorBrokenPipe);
    EXPECT_FALSE(client->Write("y", 1, nullptr, 1000));
    EXPECT_EQ(GetLastError(), kErrorNoData);
}

TEST_F(NamedPipeTest, FlushWaitsUntilTheClientHasRead) {
    uint32_t error = 0;
    auto server = PipeServer::Create(kName, Options(), &error);
    ASSERT_TRUE(server) << error;
    auto client = PipeClient::Open(kName, 5000, &error);
    ASSERT_TRUE(client) << error;
    ASSERT_TRUE(client->SetReadMode(PipeReadMode::Message));
    std::vector<uint8_t> data(100000, 7);
    ASSERT_TRUE(server->Write(data.data(), data.size(), nullptr, 1000));
    auto start = Clock::now();
    EXPECT_FALSE(server->Flush(100));
    EXPECT_EQ(GetLastError(), kErrorSemTimeout);
    EXPECT_GE(ElapsedMs(start), 90);
    std::thread reader([&] {
        std::vector<uint8_t> in(data.size());
        size_t count = 0;
        client->Read(in.data(), in.size(), &count, 5000);
    });
    EXPECT_TRUE(server->Flush(5000)) << GetLastError();
    reader.join();
}

// Short messages go out of one buffer, joined to their frame: writes that meet a full pipe wait for the reader,
// and every message arrives whole, with its own length, in its place.
TEST_F(NamedPipeTest, ShortMessagesWrittenIntoAFullPipeArriveWholeAndInOrder) {
    uint32_t error = 0;
    auto server = PipeServer::Create(kName, Options(), &error);
    ASSERT_TRUE(server) << error;
    auto client = PipeClient::Open(kName, 5000, &error);
    ASSERT_TRUE(client) << error;
    constexpr int kMessages = 3000; // some 3 MB: far more than a socket holds
    const auto message = [](int index) {
        return std::string(900 + index % 211, static_cast<char>('a' + index % 26)) + std::to_string(index);
    };
    std::atomic<int> written{0};
    std::atomic<pid_t> writerId{0};
    std::thread writer([&] {
        writerId = kyvtest::CurrentThreadId();
        for (int i = 0; i < kMessages; ++i) {
            const std::string text = message(i);
            if (!client->Write(text.data(), text.size(), nullptr, 20000)) {
                return;
            }
            ++written;
        }
    });
    // The reading starts once the writer waits for room: its writes meet a full pipe.
    EXPECT_TRUE(WaitUntil([&] { return writerId.load() != 0; }, 10000));
    EXPECT_TRUE(kyvtest::ThreadAsleepInPoll(writerId.load())) << "the writer never met a full pipe";
    std::vector<char> in(4096);
    bool whole = true;
    for (int i = 0; i < kMessages && whole; ++i) {
        size_t count = 0;
        whole = server->Read(in.data(), in.size(), &count, 20000) && std::string(in.data(), count) == message(i);
        EXPECT_TRUE(whole) << "message " << i << " (" << count << " bytes, error " << GetLastError() << ")";
    }
    if (!whole) {
        server->Close(); // a writer waiting for room ends
    }
    writer.join();
    EXPECT_EQ(written.load(), kMessages);
}

TEST_F(NamedPipeTest, InstancesServeClientsSideBySideWithinTheirCount) {
    auto helper = StartServer(kName, {"instances=3", "max=3"});
    uint32_t error = 0;
    std::vector<std::unique_ptr<PipeClient>> clients;
    for (int i = 0; i < 3; ++i) {
        // The helper may still be creating its later instances: busy means wait for one, as clients do.
        std::unique_ptr<PipeClient> client;
        for (int attempt = 0; attempt < 10 && !client; ++attempt) {
            client = PipeClient::Open(kName, 5000, &error);
            if (!client && error == kErrorPipeBusy) {
                WaitNamedPipe(kName, 5000);
            }
        }
        clients.push_back(std::move(client));
        ASSERT_TRUE(clients.back()) << i << ": " << error;
        ASSERT_TRUE(clients.back()->SetReadMode(PipeReadMode::Message));
    }
    EXPECT_FALSE(PipeClient::Open(kName, 5000, &error));
    EXPECT_EQ(error, kErrorPipeBusy);
    for (int i = 0; i < 3; ++i) {
        std::string text = "client " + std::to_string(i);
        char answer[32];
        size_t count = 0;
        ASSERT_TRUE(clients[i]->Transact(text.data(), text.size(), answer, sizeof(answer), &count, 5000));
        EXPECT_EQ(std::string(answer, count), text);
    }
    // The name is that process's: another process cannot add instances.
    EXPECT_FALSE(PipeServer::Create(kName, Options(), &error));
    EXPECT_EQ(error, kErrorAccessDenied);

    // Within one process: the first instance's count and type hold for the later ones.
    PipeServerOptions two = Options();
    two.maxInstances = 2;
    auto a = PipeServer::Create("Two", two, &error);
    ASSERT_TRUE(a) << error;
    PipeServerOptions bytes = two;
    bytes.type = PipeType::Byte;
    bytes.readMode = PipeReadMode::Byte;
    EXPECT_FALSE(PipeServer::Create("Two", bytes, &error));
    EXPECT_EQ(error, kErrorAccessDenied);
    PipeServerOptions first = two;
    first.firstInstance = true;
    EXPECT_FALSE(PipeServer::Create("Two", first, &error));
    EXPECT_EQ(error, kErrorAccessDenied);
    auto b = PipeServer::Create("Two", two, &error);
    ASSERT_TRUE(b) << error;
    EXPECT_FALSE(PipeServer::Create("Two", two, &error));
    EXPECT_EQ(error, kErrorPipeBusy);
    PipeServerOptions none = two;
    none.maxInstances = 0;
    EXPECT_FALSE(PipeServer::Create("Zero", none, &error));
    EXPECT_EQ(error, kErrorInvalidParameter);
}

TEST_F(NamedPipeTest, ServerThatDiesShowsAsBrokenPipeThenAbsent) {
    auto helper = StartServer(kName, {});
    uint32_t error = 0;
    auto client = PipeClient::Open(kName, 5000, &error);
    ASSERT_TRUE(client) << error;
    ASSERT_TRUE(client->SetReadMode(PipeReadMode::Message));
    auto read = std::async(std::launch::async, [&] {
        char buffer[16];
        size_t count = 0;
        bool ok = client->Read(buffer, sizeof(buffer), &count);
        return ok ? kErrorSuccess : GetLastError();
    });
    helper->Kill(SIGKILL);
    ASSERT_EQ(read.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(read.get(), kErrorBrokenPipe);
    EXPECT_FALSE(client->Write("x", 1, nullptr, 1000));
    EXPECT_EQ(GetLastError(), kErrorNoData);
    EXPECT_FALSE(PipeClient::Open(kName, 5000, &error));
    EXPECT_EQ(error, kErrorFileNotFound);
}

} // namespace

namespace {

// Clients waiting for an instance of a busy pipe (WaitNamedPipe) are answered as soon as the server makes a new
// instance, round after round: whether the acceptor counted its waiting client before or after the instance
// came, the client is not left to its time-out.
TEST_F(NamedPipeTest, AWaitingClientIsAnsweredByANewInstance) {
    std::vector<std::unique_ptr<PipeServer>> servers;
    std::vector<std::unique_ptr<PipeClient>> clients;
    servers.push_back(PipeServer::Create(kName, Options()));
    ASSERT_TRUE(servers.back());
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        uint32_t error = 0;
        clients.push_back(PipeClient::Open(kName, 5000, &error));
        ASSERT_TRUE(clients.back()) << error;
        auto start = Clock::now();
        auto waited = std::async(std::launch::async, [] { return WaitNamedPipe(kName, 10000); });
        if (round % 2 == 1) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5)); // the wait reaches the acceptor first
        }
        servers.push_back(PipeServer::Create(kName, Options(), &error));
        ASSERT_TRUE(servers.back()) << error;
        ASSERT_EQ(waited.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_TRUE(waited.get());
        EXPECT_LT(ElapsedMs(start), 5000);
    }
}

} // namespace
