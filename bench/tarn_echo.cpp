// The framework service answering "ECHO.Echo" over TCP and over its pipe, one connection per benchmark thread,
// beside a bare loopback TCP echo of the same bytes in a process of its own (the floor the transport sets: eight
// threads, each waiting with epoll for the connections given to it). Time per iteration is the round-trip
// latency; items per second the requests answered per second (real time, all threads). TarnSvc runs in console
// mode with a private machine root and program folder.
//
// The TCP cases run 1, 8, 32 and 200 clients at once, each a fixed number of round trips; after the run a
// table sets TarnSvc beside the bare server level by level: requests per second, p50 and p99 round trip, their
// ratios (TarnSvc / bare), the CPU time each server process spent a request (user and system, from /proc, over
// the case) and its ratio, and the slowest client's share of the fastest one's rate (1 when none is starved).
// The CPU a request depends far less on the rest of the machine's load than the rates do.
//
//   taskset -c 0,1 bench_tarn_echo --benchmark_filter=Tcp
#include "TestPorts.h"
#include "ConsoleTarnSvc.h"

#include "platform/NamedPipe.h"

#include "ProcessCpu.h"
#include "TempMachineRoot.h"

#include <arpa/inet.h>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <csignal>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The round trips of one TCP case (server, clients), gathered from all its threads.
struct LoadRun {
    std::vector<double> latenciesUs;
    Clock::time_point first = Clock::time_point::max();
    Clock::time_point last = Clock::time_point::min();
    long failures = 0;
    std::vector<double> clientRates; // round trips per second of each client over its own run
    double cpuFirst = 1e300;         // the server's CPU seconds when the first client began, and the last ended
    double cpuLast = 0;
};

std::mutex gRunsMutex;
std::map<std::pair<std::string, int>, LoadRun> gRuns;

// The numbers of clients at once of the TCP cases.
constexpr int kClientLevels[] = {1, 8, 32, 200};

// Round trips per client: about 20000 requests a case, at least 200 a client.
int IterationsFor(int clients) {
    return std::max(200, 20000 / clients);
}

const std::string kRequest =
    R"({"jsonrpc":"2.0","method":"ECHO.Echo","params":{"data":"hello, card printer"},"id":"1"})";
const std::string kAnswer = R"({"jsonrpc":"2.0","result":"hello, card printer","id":"1"})";

int ConnectTcp(int port) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
            return fd;
        }
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // the server is still starting
    }
    throw std::runtime_error("cannot connect");
}

// Sends bytes and reads exactly `expected` bytes back; false on any failure.
bool RoundTrip(int fd, const std::string& bytes, size_t expected, std::string& buffer) {
    if (::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
        return false;
    }
    buffer.resize(expected);
    size_t got = 0;
    while (got < expected) {
        ssize_t n = ::recv(fd, &buffer[got], expected - got, 0);
        if (n <= 0) {
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

// One TarnSvc for the whole run.
class TarnFixture {
public:
    static TarnFixture& Get() {
        static TarnFixture fixture;
        return fixture;
    }
    int Port() const { return port_; }
    const std::string& PipeName() const { return pipeName_; }
    pid_t Pid() const { return tarn_->Pid(); }

private:
    TarnFixture()
        : port_(kyvtest::ReserveLoopbackPorts()), pipeName_("\\\\.\\pipe\\TarnBench" + std::to_string(::getpid())) {
        tarn_ = std::make_unique<tarnconsole::ConsoleTarnSvc>(
            "tarnbench.",
            tarnconsole::Settings{{"TarnServerManager.serveraddress", "TarnBench" + std::to_string(::getpid())},
                                  {"TarnServerManager.port", std::to_string(port_)},
                                  {"TarnServerManager.enabletcpatstart", "true"}});
        ::close(ConnectTcp(port_)); // wait until it listens
    }

    kyvtest::TempMachineRoot root_;
    int port_;
    std::string pipeName_;
    std::unique_ptr<tarnconsole::ConsoleTarnSvc> tarn_;
};

// Connects, then times each round trip; what it saw goes into gRuns under (server, clients).
void TcpEchoLoad(benchmark::State& state, const std::string& server, pid_t pid, int port, size_t expected,
                 const std::string* answer) {
    const int fd = ConnectTcp(port);
    const double cpuFirst = CpuSeconds(pid);
    std::string buffer;
    std::vector<double> latencies;
    latencies.reserve(static_cast<size_t>(state.max_iterations));
    long failures = 0;
    Clock::time_point first = Clock::time_point::max();
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (first == Clock::time_point::max()) {
            first = start;
        }
        if (!RoundTrip(fd, kRequest, expected, buffer) || (answer != nullptr && buffer != *answer)) {
            ++failures;
            state.SkipWithError("wrong answer");
            break;
        }
        latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    const Clock::time_point last = Clock::now();
    const double cpuLast = CpuSeconds(pid);
    ::close(fd);
    state.SetItemsProcessed(static_cast<int64_t>(latencies.size()));
    std::lock_guard<std::mutex> lock(gRunsMutex);
    LoadRun& run = gRuns[{server, state.threads()}];
    run.latenciesUs.insert(run.latenciesUs.end(), latencies.begin(), latencies.end());
    run.first = std::min(run.first, first);
    run.last = std::max(run.last, last);
    run.failures += failures;
    run.cpuFirst = std::min(run.cpuFirst, cpuFirst);
    run.cpuLast = std::max(run.cpuLast, cpuLast);
    const double seconds = std::chrono::duration<double>(last - first).count();
    if (seconds > 0) {
        run.clientRates.push_back(static_cast<double>(latencies.size()) / seconds);
    }
}

void BM_TarnEchoTcp(benchmark::State& state) {
    TcpEchoLoad(state, "TarnSvc", TarnFixture::Get().Pid(), TarnFixture::Get().Port(), kAnswer.size(), &kAnswer);
}

void BM_TarnEchoPipe(benchmark::State& state) {
    const std::string& name = TarnFixture::Get().PipeName();
    std::unique_ptr<platform::PipeClient> client = tarnconsole::OpenMessagePipe(name, 100);
    if (!client) {
        state.SkipWithError("cannot open the pipe");
        return;
    }
    std::vector<char> answer(4096);
    for (auto _ : state) {
        size_t got = 0;
        if (!client->Transact(kRequest.data(), kRequest.size(), answer.data(), answer.size(), &got, 5000) ||
            std::string(answer.data(), got) != kAnswer) {
            static std::string why;
            why = "wrong answer: error " + std::to_string(platform::GetLastError()) + " after " +
                  std::to_string(state.iterations()) + ": " + std::string(answer.data(), got);
            state.SkipWithError(why.c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TarnEchoPipe)->UseRealTime()->Threads(1)->Threads(8);

// The bare transport: a process of its own (as TarnSvc is), eight threads each waiting with epoll for the
// connections handed to it in turn, sending every request's bytes straight back.
class BareEchoServer {
public:
    static BareEchoServer& Get() {
        static BareEchoServer server;
        return server;
    }
    int Port() const { return port_; }
    pid_t Pid() const { return child_; }

private:
    static constexpr int kThreads = 8;

    BareEchoServer() {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(listener, 1024);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        child_ = ::fork();
        if (child_ == 0) {
            Serve(listener); // ends with the SIGTERM of the destructor
        }
        ::close(listener);
    }
    ~BareEchoServer() {
        if (child_ > 0) {
            ::kill(child_, SIGTERM);
            ::waitpid(child_, nullptr, 0);
        }
    }

    static void Echo(int epoll) {
        epoll_event events[16];
        char buffer[4096];
        for (;;) {
            const int count = ::epoll_wait(epoll, events, 16, -1);
            for (int i = 0; i < count; ++i) {
                const int fd = events[i].data.fd;
                const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
                if (n <= 0 || ::send(fd, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n) {
                    ::close(fd); // also leaves the epoll set
                }
            }
        }
    }

    [[noreturn]] static void Serve(int listener) {
        std::vector<int> sets;
        for (int i = 0; i < kThreads; ++i) {
            sets.push_back(::epoll_create1(EPOLL_CLOEXEC));
            std::thread(Echo, sets.back()).detach(); // the process ends by its signal, with every thread
        }
        for (size_t next = 0;; next = (next + 1) % sets.size()) {
            const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.fd = fd;
            if (::epoll_ctl(sets[next], EPOLL_CTL_ADD, fd, &event) != 0) {
                ::close(fd);
            }
        }
    }

    int port_ = 0;
    pid_t child_ = -1;
};

void BM_BareTcpEcho(benchmark::State& state) {
    TcpEchoLoad(state, "bare", BareEchoServer::Get().Pid(), BareEchoServer::Get().Port(), kRequest.size(), nullptr);
}

double Percentile(std::vector<double>& values, double fraction) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t index =
        std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
    return values[index];
}

void PrintSideBySide() {
    std::printf("\nTCP echo, TarnSvc beside the bare server (ratio = TarnSvc / bare)\n");
    std::printf("%8s %12s %12s %7s %10s %10s %7s %10s %10s %7s %9s %9s %7s %8s %8s\n", "clients", "bare req/s",
                "tarn req/s", "ratio", "bare p50", "tarn p50", "ratio", "bare p99", "tarn p99", "ratio", "bare CPU",
                "tarn CPU", "ratio", "slowest", "failures");
    for (int clients : kClientLevels) {
        auto bare = gRuns.find({"bare", clients});
        auto tarn = gRuns.find({"TarnSvc", clients});
        if (bare == gRuns.end() || tarn == gRuns.end()) {
            continue;
        }
        auto rate = [](const LoadRun& run) {
            const double seconds = std::chrono::duration<double>(run.last - run.first).count();
            return seconds > 0 ? static_cast<double>(run.latenciesUs.size()) / seconds : 0.0;
        };
        const double bareRate = rate(bare->second);
        const double tarnRate = rate(tarn->second);
        const double bareP50 = Percentile(bare->second.latenciesUs, 0.50);
        const double tarnP50 = Percentile(tarn->second.latenciesUs, 0.50);
        const double bareP99 = Percentile(bare->second.latenciesUs, 0.99);
        const double tarnP99 = Percentile(tarn->second.latenciesUs, 0.99);
        auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
        const std::vector<double>& rates = tarn->second.clientRates;
        const double slowest = rates.empty() ? 0.0
                                             : ratio(*std::min_element(rates.begin(), rates.end()),
                                                     *std::max_element(rates.begin(), rates.end()));
        // CPU microseconds a request.
        auto cpu = [](const LoadRun& run) {
            return run.latenciesUs.empty() || run.cpuLast < run.cpuFirst
                       ? 0.0
                       : (run.cpuLast - run.cpuFirst) * 1e6 / static_cast<double>(run.latenciesUs.size());
        };
        const double bareCpu = cpu(bare->second);
        const double tarnCpu = cpu(tarn->second);
        std::printf("%8d %12.0f %12.0f %7.2f %8.0fus %8.0fus %7.2f %8.0fus %8.0fus %7.2f %7.1fus %7.1fus %7.2f %8.2f "
                    "%8ld\n",
                    clients, bareRate, tarnRate, ratio(tarnRate, bareRate), bareP50, tarnP50, ratio(tarnP50, bareP50),
                    bareP99, tarnP99, ratio(tarnP99, bareP99), bareCpu, tarnCpu, ratio(tarnCpu, bareCpu), slowest,
                    tarn->second.failures + bare->second.failures);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // Level by level, the bare server first: each case a fixed number of round trips a client.
    for (int clients : kClientLevels) {
        benchmark::RegisterBenchmark("BM_BareTcpEcho", BM_BareTcpEcho)
            ->UseRealTime()
            ->Threads(clients)
            ->Iterations(IterationsFor(clients));
        benchmark::RegisterBenchmark("BM_TarnEchoTcp", BM_TarnEchoTcp)
            ->UseRealTime()
            ->Threads(clients)
            ->Iterations(IterationsFor(clients));
    }
    // The service starts on this thread: it is killed when the thread that started it ends, and a benchmark
    // thread ends with its case (a filter or repetitions without the single-client case first).
    TarnFixture::Get();
    benchmark::RunSpecifiedBenchmarks();
    PrintSideBySide();
    return 0;
}
