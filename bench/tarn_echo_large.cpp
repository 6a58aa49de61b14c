// The framework service echoing large texts ("ECHO.Echo" with 4, 8, 16, 32 and 64 MiB of data) over TCP and over
// its pipe, one client at a time, with a request size limit of 256 MiB on both. An iteration is a round of the
// five sizes, smallest first, each timed on its own: the whole round trip (sending the request, the service's
// parse, answer and send, and reading the answer) and the CPU time the service spent on it (user and system, from
// /proc). Rounds interleave the sizes, so a busy spell of the rest of the machine falls on all of them alike.
// After the run a table gives each size's fastest and median round trip and median CPU time, and their ratios to
// the size before: a service whose work is linear in the size doubles its time with the size (the table flags a
// doubling above 2.3 times).
#include "TestPorts.h"
#include "ConsoleTarnSvc.h"

#include "platform/NamedPipe.h"
#include "platform/PipeClient.h"

#include "ProcessCpu.h"
#include "TempMachineRoot.h"

#include <algorithm>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMiB = 1024 * 1024;
constexpr uint32_t kPipeTimeoutMs = 120000;

std::string EchoRequest(const std::string& data) {
    return R"({"jsonrpc":"2.0","method":"ECHO.Echo","params":{"data":")" + data + R"("},"id":"1"})";
}

std::string EchoAnswer(const std::string& data) {
    return R"({"jsonrpc":"2.0","result":")" + data + R"(","id":"1"})";
}

int ConnectTcp(int port) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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

// The request goes out on a thread of its own while this one reads: neither side waits for the other's buffer.
bool TcpRoundTrip(int fd, const std::string& request, std::string& answer) {
    bool sent = true;
    std::thread sender([&] {
        for (size_t at = 0; at < request.size();) {
            const ssize_t n = ::send(fd, request.data() + at, request.size() - at, MSG_NOSIGNAL);
            if (n <= 0) {
                sent = false;
                return;
            }
            at += static_cast<size_t>(n);
        }
    });
    bool received = true;
    for (size_t got = 0; got < answer.size();) {
        pollfd ready{fd, POLLIN, 0};
        const ssize_t n = ::poll(&ready, 1, 120000) > 0 ? ::recv(fd, &answer[got], answer.size() - got, 0) : -1;
        if (n <= 0) {
            received = false;
            break;
        }
        got += static_cast<size_t>(n);
    }
    sender.join();
    return sent && received;
}

bool PipeRoundTrip(platform::PipeClient& client, const std::string& request, std::string& answer) {
    size_t written = 0;
    if (!client.Write(request.data(), request.size(), &written, kPipeTimeoutMs) || written != request.size()) {
        return false;
    }
    answer.clear();
    std::vector<char> piece(kMiB);
    for (;;) {
        size_t got = 0;
        const bool whole = client.Read(piece.data(), piece.size(), &got, kPipeTimeoutMs);
        if (!whole && platform::GetLastError() != platform::kErrorMoreData) {
            return false;
        }
        answer.append(piece.data(), got);
        if (whole) {
            return true;
        }
    }
}

// One TarnSvc for the whole run, taking requests of up to 256 MiB on both transports.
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
        : port_(kyvtest::ReserveLoopbackPorts()),
          pipeName_("\\\\.\\pipe\\TarnLargeBench" + std::to_string(::getpid())) {
        tarn_ = std::make_unique<tarnconsole::ConsoleTarnSvc>(
            "tarnlargebench.",
            tarnconsole::Settings{{"TarnServerManager.serveraddress", "TarnLargeBench" + std::to_string(::getpid())},
                                  {"TarnServerManager.port", std::to_string(port_)},
                                  {"TarnServerManager.enabletcpatstart", "true"},
                                  {"TarnTcpServerConnectionSupervisor.maxrequestsize", "268435456"},
                                  {"TarnPipeServerConnectionSupervisor.maxrequestsize", "268435456"}});
        ::close(ConnectTcp(port_)); // wait until it listens
    }

    kyvtest::TempMachineRoot root_;
    int port_;
    std::string pipeName_;
    std::unique_ptr<tarnconsole::ConsoleTarnSvc> tarn_;
};

constexpr int kSizesMiB[] = {4, 8, 16, 32, 64};

// One size's echo: the request, the answer it must get, and what its round trips took.
struct Case {
    int mebibytes = 0;
    std::string request;
    std::string expected;
    std::vector<double> seconds;
    std::vector<double> cpuSeconds;
};

std::vector<Case> MakeCases() {
    std::vector<Case> cases;
    for (int mebibytes : kSizesMiB) {
        Case echo;
        echo.mebibytes = mebibytes;
        const std::string data(static_cast<size_t>(mebibytes) * kMiB, 'x');
        echo.request = EchoRequest(data);
        echo.expected = EchoAnswer(data);
        cases.push_back(std::move(echo));
    }
    return cases;
}

// The cases of each transport after its run; a transport whose run failed has none.
std::map<std::string, std::vector<Case>> gResults;

// Runs the rounds: roundTrip(case, answer) sends the case's request and fills answer; false when it failed.
template <typename RoundTrip>
void RunRounds(benchmark::State& state, const std::string& transport, RoundTrip roundTrip) {
    std::vector<Case> cases = MakeCases();
    std::string answer;
    int64_t bytes = 0;
    for (auto _ : state) {
        for (Case& echo : cases) {
            const double cpuBefore = CpuSeconds(TarnFixture::Get().Pid());
            const Clock::time_point start = Clock::now();
            if (!roundTrip(echo, answer) || answer != echo.expected) {
                static std::string why;
                why =
                    std::to_string(echo.mebibytes) + " MiB: no answer, or a wrong one (" + answer.substr(0, 200) + ")";
                state.SkipWithError(why.c_str());
                return;
            }
            echo.seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            echo.cpuSeconds.push_back(CpuSeconds(TarnFixture::Get().Pid()) - cpuBefore);
            bytes += static_cast<int64_t>(echo.mebibytes) * kMiB;
        }
    }
    state.SetBytesProcessed(bytes);
    gResults[transport] = std::move(cases);
}

void BM_TarnLargeEchoTcp(benchmark::State& state) {
    const int fd = ConnectTcp(TarnFixture::Get().Port());
    RunRounds(state, "TCP", [fd](const Case& echo, std::string& answer) {
        answer.assign(echo.expected.size(), '\0');
        return TcpRoundTrip(fd, echo.request, answer);
    });
    ::close(fd);
}

void BM_TarnLargeEchoPipe(benchmark::State& state) {
    std::unique_ptr<platform::PipeClient> client = tarnconsole::OpenMessagePipe(TarnFixture::Get().PipeName(), 100);
    if (!client) {
        state.SkipWithError("cannot open the pipe");
        return;
    }
    RunRounds(state, "pipe", [&client](const Case& echo, std::string& answer) {
        return PipeRoundTrip(*client, echo.request, answer);
    });
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void PrintDoublings() {
    std::printf("\nLarge echo by size: round trip (fastest, median) and the service's CPU time (median); ratio = this "
                "size / half the size (linear: about 2)\n");
    std::printf("%6s %6s %10s %7s %10s %7s %10s %7s\n", "", "MiB", "fastest s", "ratio", "median s", "ratio", "cpu s",
                "ratio");
    for (const char* transport : {"TCP", "pipe"}) {
        auto found = gResults.find(transport);
        if (found == gResults.end()) {
            continue; // not run, or failed
        }
        double previous[3] = {0, 0, 0};
        for (const Case& echo : found->second) {
            const double now[3] = {*std::min_element(echo.seconds.begin(), echo.seconds.end()), Median(echo.seconds),
                                   Median(echo.cpuSeconds)};
            std::string line;
            bool above = false;
            for (int i = 0; i < 3; ++i) {
                char field[48];
                if (previous[i] > 0) {
                    std::snprintf(field, sizeof field, " %10.3f %7.2f", now[i], now[i] / previous[i]);
                    above = above || now[i] / previous[i] > 2.3;
                } else {
                    std::snprintf(field, sizeof field, " %10.3f %7s", now[i], "-");
                }
                line += field;
                previous[i] = now[i];
            }
            std::printf("%6s %6d%s%s\n", transport, echo.mebibytes, line.c_str(), above ? "  above 2.3" : "");
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RegisterBenchmark("BM_TarnLargeEchoTcp", BM_TarnLargeEchoTcp)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("BM_TarnLargeEchoPipe", BM_TarnLargeEchoPipe)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RunSpecifiedBenchmarks();
    PrintDoublings();
    return 0;
}
