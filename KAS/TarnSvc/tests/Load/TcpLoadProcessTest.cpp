// TarnSvc under ordinary load, as a program: idle and slow clients starve nobody (over TCP and over the pipe),
// 256 clients at once all get their answer, connections beyond the bound are closed at once, memory is given
// back after large requests and abrupt disconnects, a 64 MiB answer comes back over the pipe, and an idle service
// uses no CPU. Every test has its own machine root and port.
#include "TarnSvcTestSupport.h"
#include "Tarn/RunningTarnSvc.h"

#include "TempMachineRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tarntest;

namespace {

using Clock = std::chrono::steady_clock;
using Settings = std::map<std::string, std::string>;
constexpr int kStartTimeoutMs = 10000;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

std::string EchoRequest(const std::string& data, const std::string& id) {
    return R"({"jsonrpc":"2.0","method":"ECHO.Echo","params":{"data":")" + data + R"("},"id":")" + id + "\"}";
}

std::string EchoAnswer(const std::string& data, const std::string& id) {
    return R"({"jsonrpc":"2.0","result":")" + data + R"(","id":")" + id + "\"}";
}

// A plain loopback connection; -1 when it cannot be made.
int ConnectRaw(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return -1;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    return fd;
}

// Closes with a reset instead of an orderly end, as a client that crashes or loses its link.
void CloseAbruptly(int fd) {
    linger reset{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
    ::close(fd);
}

// Sends all of bytes, then reads exactly expected.size() bytes; empty when they are expected, else what went
// wrong (with the start of what came back), so that a lost answer names its cause.
std::string RawRoundTrip(int fd, const std::string& bytes, const std::string& expected) {
    for (size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return "send failed after " + std::to_string(sent) + " bytes: " + std::strerror(errno);
        }
        sent += static_cast<size_t>(n);
    }
    std::string answer(expected.size(), '\0');
    for (size_t got = 0; got < answer.size();) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 60000) <= 0) {
            return "no answer within 60 s after " + std::to_string(got) + " bytes";
        }
        const ssize_t n = ::recv(fd, &answer[got], answer.size() - got, 0);
        if (n <= 0) {
            return "closed after " + std::to_string(got) +
                   " bytes of the answer: " + answer.substr(0, got).substr(0, 200);
        }
        got += static_cast<size_t>(n);
    }
    return answer == expected ? std::string() : "another answer: " + answer.substr(0, 200);
}

// The threads of a process, -1 when they cannot be read.
long ThreadCount(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0) {
            return std::stol(line.substr(8));
        }
    }
    return -1;
}

// The round trip of one ECHO on its own new connection, in milliseconds; -1 when it was not answered right.
double TimedEcho(int port, const std::string& id) {
    const Clock::time_point start = Clock::now();
    TcpRpcClient client;
    if (!client.Connect(port, 2000) || client.Call(EchoRequest("probe", id), 10000) != EchoAnswer("probe", id)) {
        return -1;
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

TEST(TcpLoadProcessTest, IdleAndSlowClientsStarveNobody) {
    kyvtest::TempMachineRoot root;
    RunningTarnSvc service;
    TcpRpcClient first;
    ASSERT_TRUE(first.Connect(service.Port(), kStartTimeoutMs));
    ASSERT_EQ(EchoAnswer("hi", "0"), first.Call(EchoRequest("hi", "0")));
    // 64 clients that connect and send nothing, and 16 that send their request a byte every 100 ms but keep its
    // last byte back until the probes are done: every probe is served while all of them hold a request open.
    std::vector<std::unique_ptr<TcpRpcClient>> idle;
    for (int i = 0; i < 64; ++i) {
        idle.push_back(std::make_unique<TcpRpcClient>());
        ASSERT_TRUE(idle.back()->Connect(service.Port(), 2000));
    }
    std::vector<std::unique_ptr<TcpRpcClient>> slow;
    std::vector<std::string> slowRequests;
    for (int i = 0; i < 16; ++i) {
        slow.push_back(std::make_unique<TcpRpcClient>());
        ASSERT_TRUE(slow.back()->Connect(service.Port(), 2000));
        slowRequests.push_back(EchoRequest("s", "s" + std::to_string(i)));
    }
    std::atomic<bool> slowFailed{false};
    std::atomic<bool> probesDone{false};
    std::thread trickle([&] {
        // When the request but its closing brace is out before the probes are done, spaces follow at the same
        // pace (white space the request may hold): the clients stay slow, never silent long enough to time out.
        for (size_t at = 0; at + 1 < slowRequests.back().size() || !probesDone; ++at) {
            for (size_t c = 0; c < slow.size(); ++c) {
                const std::string piece = at + 1 < slowRequests[c].size() ? slowRequests[c].substr(at, 1) : " ";
                if (!slow[c]->Send(piece)) {
                    slowFailed = true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the clients' pace, not a wait for the server
        }
    });
    // Other clients are answered meanwhile, however long the machine takes: a server that gave its threads to
    // the waiting clients would answer none of them until those requests are whole, which is after the probes.
    for (int i = 0; i < 20; ++i) {
        EXPECT_GE(TimedEcho(service.Port(), "p" + std::to_string(i)), 0) << "probe " << i << " not answered";
        EXPECT_EQ(EchoAnswer("hi", "1"), first.Call(EchoRequest("hi", "1"), 10000)) << "probe " << i;
    }
    probesDone = true;
    trickle.join();
    for (size_t c = 0; c < slow.size(); ++c) {
        if (!slow[c]->Send(slowRequests[c].substr(slowRequests[c].size() - 1))) {
            slowFailed = true;
        }
    }
    EXPECT_FALSE(slowFailed.load());
    // The slow clients are answered once their requests are whole; the idle ones are still connected.
    for (size_t c = 0; c < slow.size(); ++c) {
        std::string answer;
        EXPECT_TRUE(slow[c]->ReadAnswer(&answer, 5000)) << "slow client " << c;
        EXPECT_EQ(EchoAnswer("s", "s" + std::to_string(c)), answer);
    }
    EXPECT_EQ(EchoAnswer("hi", "2"), idle.front()->Call(EchoRequest("hi", "2")));
    EXPECT_FALSE(idle.back()->ClosedByServer(0));
    EXPECT_EQ(0, service.Stop());
}

// The pipe's sessions have a thread each and no shared pool: idle pipe clients hold nobody else up either.
TEST(TcpLoadProcessTest, IdlePipeClientsStarveNobody) {
    kyvtest::TempMachineRoot root;
    RunningTarnSvc service;
    auto timedPipeEcho = [&](const std::string& id) {
        const Clock::time_point start = Clock::now();
        PipeRpcClient client;
        if (!client.Open(service.PipeName(), 2000) ||
            client.Call(EchoRequest("probe", id), 5000) != EchoAnswer("probe", id)) {
            return -1.0;
        }
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    PipeRpcClient first;
    ASSERT_TRUE(first.Open(service.PipeName(), kStartTimeoutMs));
    ASSERT_EQ(EchoAnswer("hi", "0"), first.Call(EchoRequest("hi", "0")));
    double usualMs = 0;
    for (int i = 0; i < 10; ++i) {
        const double took = timedPipeEcho("u" + std::to_string(i));
        ASSERT_GE(took, 0);
        usualMs = std::max(usualMs, took);
    }
    std::vector<std::unique_ptr<PipeRpcClient>> idle;
    for (int i = 0; i < 64; ++i) {
        idle.push_back(std::make_unique<PipeRpcClient>());
        ASSERT_TRUE(idle.back()->Open(service.PipeName(), 2000)) << "idle client " << i;
    }
    // Starved, a probe would wait for an idle client to be cut at its 9.9 s time-out: a busy machine's slow
    // scheduling stays well below that.
    const double bound = std::max(2000.0, 4 * usualMs);
    for (int i = 0; i < 10; ++i) {
        const double took = timedPipeEcho("p" + std::to_string(i));
        EXPECT_GE(took, 0) << "probe " << i << " not answered";
        EXPECT_LT(took, bound) << "probe " << i << "; usual " << usualMs << " ms";
    }
    EXPECT_EQ(EchoAnswer("hi", "1"), idle.back()->Call(EchoRequest("hi", "1")));
    EXPECT_EQ(0, service.Stop());
}

TEST(TcpLoadProcessTest, EveryOneOf256ClientsAtOnceIsAnswered) {
    kyvtest::TempMachineRoot root;
    RunningTarnSvc service;
    TcpRpcClient first;
    ASSERT_TRUE(first.Connect(service.Port(), kStartTimeoutMs));
    ASSERT_EQ(EchoAnswer("hi", "0"), first.Call(EchoRequest("hi", "0")));

    constexpr int kClients = 256;
    std::mutex mutex;
    std::condition_variable go;
    int connected = 0;
    bool released = false;
    std::vector<std::string> failures;
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
        threads.emplace_back([&, c] {
            TcpRpcClient client;
            const bool up = client.Connect(service.Port(), 5000);
            {
                // Everybody sends at the same moment, once all are connected.
                std::unique_lock<std::mutex> lock(mutex);
                ++connected;
                go.notify_all();
                go.wait(lock, [&] { return released; });
            }
            const std::string data = "client " + std::to_string(c);
            const std::string id = std::to_string(c);
            const std::string answer = up ? client.Call(EchoRequest(data, id), 20000) : "<not connected>";
            if (answer != EchoAnswer(data, id)) {
                std::lock_guard<std::mutex> lock(mutex);
                failures.push_back(id + ": " + answer);
            }
        });
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        go.wait(lock, [&] { return connected == kClients; });
        released = true;
        go.notify_all();
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_TRUE(failures.empty()) << failures.size() << " without the right answer, first " << failures.front();
    EXPECT_EQ(0, service.Stop());
}

TEST(TcpLoadProcessTest, ConnectionsBeyondTheBoundAreClosedAtOnce) {
    kyvtest::TempMachineRoot root;
    RunningTarnSvc service(Settings{{"TarnServerManager.maxconnections", "4"}, {"TarnServerManager.maxqueued", "8"}});
    std::vector<std::unique_ptr<TcpRpcClient>> open;
    for (int i = 0; i < 4; ++i) {
        open.push_back(std::make_unique<TcpRpcClient>());
        ASSERT_TRUE(open.back()->Connect(service.Port(), kStartTimeoutMs));
        // Answered: the server has taken the connection before the next one comes.
        ASSERT_EQ(EchoAnswer("hi", "0"), open.back()->Call(EchoRequest("hi", "0")));
    }
    // The fifth connection is closed at once, without answer.
    TcpRpcClient beyond;
    ASSERT_TRUE(beyond.Connect(service.Port(), 2000));
    EXPECT_TRUE(beyond.ClosedByServer(2000));
    // Once one of the four has gone, a new client is served again.
    open.front()->Close();
    TcpRpcClient next;
    EXPECT_TRUE(WaitUntil(
        [&] {
            return next.Connect(service.Port(), 1000) &&
                   next.Call(EchoRequest("hi", "1"), 2000) == EchoAnswer("hi", "1");
        },
        5000));
    EXPECT_EQ(EchoAnswer("hi", "2"), open.back()->Call(EchoRequest("hi", "2")));
    EXPECT_EQ(0, service.Stop());
}

TEST(TcpLoadProcessTest, MemoryReturnsAfterLargeRequestsAndAbruptDisconnects) {
    kyvtest::TempMachineRoot root;
    // Serving threads the bursts started end one second after their last request, so what stays resident is
    // what the service keeps, not the stacks of a busy moment.
    RunningTarnSvc service(Settings{{"TarnTcpServerConnectionSupervisor.maxrequestsize", "134217728"},
                                    {"TarnServerManager.threadidletime", "1"}});
    TcpRpcClient first;
    ASSERT_TRUE(first.Connect(service.Port(), kStartTimeoutMs));
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(EchoAnswer("hi", "0"), first.Call(EchoRequest("hi", "0")));
    }
    const int pid = service.Process().Pid();
    const long startKb = ResidentKb(pid);
    ASSERT_GT(startKb, 0);

    // A round of 64 MiB requests, two clients at once, two requests each.
    const std::string data(64 * 1024 * 1024, 'x');
    std::mutex faultsLock;
    std::vector<std::string> faults;
    std::vector<std::thread> large;
    for (int c = 0; c < 2; ++c) {
        large.emplace_back([&, c] {
            const int fd = ConnectRaw(service.Port());
            for (int r = 0; r < 2; ++r) {
                const std::string id = std::to_string(c) + "-" + std::to_string(r);
                const std::string fault = fd < 0 ? std::string("no connection: ") + std::strerror(errno)
                                                 : RawRoundTrip(fd, EchoRequest(data, id), EchoAnswer(data, id));
                if (!fault.empty()) {
                    std::lock_guard<std::mutex> lock(faultsLock);
                    faults.push_back("request " + id + ": " + fault);
                }
            }
            if (fd >= 0) {
                ::close(fd);
            }
        });
    }
    for (auto& thread : large) {
        thread.join();
    }
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    const long peakKb = ResidentKb(pid);

    // Five rounds of 240 clients that begin a request and vanish with a reset.
    const std::string partial = R"({"jsonrpc":"2.0","method":"ECHO.Echo","params":{"data":")" + std::string(16384, 'y');
    for (int round = 0; round < 5; ++round) {
        std::vector<int> sockets;
        for (int c = 0; c < 240; ++c) {
            const int fd = ConnectRaw(service.Port());
            ASSERT_GE(fd, 0) << "round " << round << " client " << c;
            ::send(fd, partial.data(), partial.size(), MSG_NOSIGNAL);
            sockets.push_back(fd);
        }
        EXPECT_GE(TimedEcho(service.Port(), "r" + std::to_string(round)), 0);
        for (int fd : sockets) {
            CloseAbruptly(fd);
        }
    }
    EXPECT_GE(TimedEcho(service.Port(), "last"), 0);

    // Within 8 MiB of the start: the large buffers and the vanished clients' partial requests were given back.
    constexpr long kMarginKb = 8 * 1024;
    long endKb = 0;
    const bool returned = WaitUntil(
        [&] {
            endKb = ResidentKb(pid);
            return endKb - startKb < kMarginKb;
        },
        15000);
    if (!kAddressSanitizer) {
        EXPECT_TRUE(returned) << "start " << startKb << " kB, peak " << peakKb << " kB, end " << endKb << " kB";
    }
    std::printf("resident memory: start %ld kB, after the 64 MiB requests %ld kB, end %ld kB\n", startKb, peakKb,
                endKb);
    EXPECT_EQ(EchoAnswer("hi", "9"), first.Call(EchoRequest("hi", "9")));
    EXPECT_EQ(0, service.Stop());
}

// With the pipe's request limit raised, a 64 MiB echo comes back over the pipe whole, or as an error answer under
// its id (an answer the pipe cannot carry), never as a bare close; the session goes on serving.
TEST(TcpLoadProcessTest, LargeAnswerArrivesOnThePipe) {
    // The session ends when no byte of a request comes within the pipe's time-out (about 10 s), and building
    // 64 MiB strings takes seconds on a busy machine: the request and the answer it expects are made before the
    // session starts, and the large answer is checked only after the next call, so that this client is never
    // idle on the pipe between its calls.
    const std::string data(64 * 1024 * 1024, 'x');
    const std::string request = EchoRequest(data, "large");
    const std::string expected = EchoAnswer(data, "large");
    kyvtest::TempMachineRoot root;
    RunningTarnSvc service(Settings{{"TarnPipeServerConnectionSupervisor.maxrequestsize", "268435456"}});
    PipeRpcClient client;
    ASSERT_TRUE(client.Open(service.PipeName(), kStartTimeoutMs));
    ASSERT_EQ(EchoAnswer("hi", "0"), client.Call(EchoRequest("hi", "0")));
    const std::string answer = client.Call(request, 120000);
    EXPECT_EQ(EchoAnswer("hi", "1"), client.Call(EchoRequest("hi", "1")));
    if (answer != expected) {
        const RpcAnswer error = ParseAnswer(answer);
        EXPECT_TRUE(error.parsed && error.code != 0 && error.id == "large" && !error.message.empty())
            << answer.size() << " bytes: " << answer.substr(0, 200);
    }
    EXPECT_EQ(0, service.Stop());
}

// "threadidletime" is seconds: the threads a burst needed stay for that long, then end down to one.
TEST(TcpLoadProcessTest, ServingThreadsEndAfterTheIdleTime) {
    kyvtest::TempMachineRoot root;
    RunningTarnSvc service(Settings{{"TarnServerManager.threadidletime", "2"}});
    TcpRpcClient first;
    ASSERT_TRUE(first.Connect(service.Port(), kStartTimeoutMs));
    ASSERT_EQ(EchoAnswer("hi", "0"), first.Call(EchoRequest("hi", "0")));
    const int pid = service.Process().Pid();
    const long quiet = ThreadCount(pid);
    ASSERT_GT(quiet, 0);

    std::vector<std::thread> burst;
    for (int c = 0; c < 32; ++c) {
        burst.emplace_back([&, c] {
            TcpRpcClient client;
            if (client.Connect(service.Port(), 2000)) {
                for (int r = 0; r < 50; ++r) {
                    client.Call(EchoRequest("b", std::to_string(c)), 5000);
                }
            }
        });
    }
    for (auto& thread : burst) {
        thread.join();
    }
    const Clock::time_point burstEnd = Clock::now();
    const long busy = ThreadCount(pid);
    EXPECT_GT(busy, quiet) << "the burst was served by the one thread alone";
    long now = busy;
    EXPECT_TRUE(WaitUntil(
        [&] {
            now = ThreadCount(pid);
            return now <= quiet;
        },
        10000))
        << "quiet " << quiet << ", after the burst " << busy << ", now " << now;
    // Not at once: they waited for work for the idle time first.
    EXPECT_GE(std::chrono::duration<double>(Clock::now() - burstEnd).count(), 1.5);
    EXPECT_EQ(EchoAnswer("hi", "1"), first.Call(EchoRequest("hi", "1")));
    EXPECT_EQ(0, service.Stop());
}

TEST(TcpLoadProcessTest, IdleServiceUsesNoCpu) {
    kyvtest::TempMachineRoot root;
    RunningTarnSvc service;
    // Both transports have served (request workers exist and then wait for work) and the TCP client has gone:
    // nothing is left to do. (The idle time between requests of a connected client is measured in the
    // framing test of the process tests.)
    TcpRpcClient gone;
    ASSERT_TRUE(gone.Connect(service.Port(), kStartTimeoutMs));
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(EchoAnswer("hi", "0"), gone.Call(EchoRequest("hi", "0")));
    }
    gone.Close();
    PipeRpcClient pipe;
    ASSERT_TRUE(pipe.Open(service.PipeName(), kStartTimeoutMs));
    ASSERT_EQ(EchoAnswer("hi", "0"), pipe.Call(EchoRequest("hi", "0")));

    const int pid = service.Process().Pid();
    const long before = CpuTicks(pid);
    ASSERT_GE(before, 0);
    std::this_thread::sleep_for(std::chrono::seconds(3)); // the idle time being measured
    const long used = CpuTicks(pid) - before;
    // A clock tick is 10 ms: 3 ticks over 3 s is 1 % of a core, room for a few wake-ups on a busy machine.
    EXPECT_LE(used, 3) << "clock ticks used in 3 idle seconds";
    std::printf("idle CPU: %ld clock ticks in 3 s\n", used);
    TcpRpcClient next;
    ASSERT_TRUE(next.Connect(service.Port(), 2000));
    EXPECT_EQ(EchoAnswer("hi", "1"), next.Call(EchoRequest("hi", "1")));
    EXPECT_EQ(0, service.Stop());
}

} // namespace
