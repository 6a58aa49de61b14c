// The framework service echoing large texts ("ECHO.Echo" with 4, 8, 16, 32 and 64 MiB of data) over TCP and over
// its pipe, one client at a time, with a request size limit of 256 MiB on both. Time per iteration is the whole
// round trip: sending the request, the service's parse, answer and send, and reading the answer. After the run a
// table gives each size's fastest and median round trip and the ratio of the fastest to the size before: a
// service whose work is linear in the size doubles its time with the size (the table flags a doubling above 2.3
// times). The fastest of a few round trips is the one least disturbed by the rest of a busy machine; beside it,
// the CPU time the service spent per round trip (user and system, from /proc), which other processes disturb
// less than the time on the clock.
// TarnSvc runs in console mode with a private machine root and program folder.
#include "ConsoleTarnSvc.h"

#include "platform/NamedPipe.h"
#include "platform/PipeClient.h"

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

int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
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
    TarnFixture() : port_(FreePort()), pipeName_("\\\\.\\pipe\\TarnLargeBench" + std::to_string(::getpid())) {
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

// The CPU time a process has used so far (user and system), in seconds; 0 when it cannot be read.
double CpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const size_t end = text.rfind(')'); // the command name may hold spaces
    if (end == std::string::npos) {
        return 0;
    }
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    double ticks = 0;
    for (int index = 3; fields >> field && index <= 15; ++index) {
        if (index == 14 || index == 15) { // utime, stime
            ticks += std::stod(field);
        }
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The round trips in seconds by (transport, MiB), of cases that had no failure, the service's CPU seconds per
// round trip, and the cases that failed.
std::map<std::pair<std::string, int>, std::vector<double>> gRoundTrips;
std::map<std::pair<std::string, int>, double> gCpu;
std::set<std::pair<std::string, int>> gFailed;

void Record(benchmark::State& state, const std::string& transport, int mebibytes, std::vector<double> seconds,
            double cpuSeconds, bool failed) {
    state.SetBytesProcessed(static_cast<int64_t>(seconds.size()) * mebibytes * kMiB);
    if (failed) {
        gFailed.insert({transport, mebibytes});
    } else if (!seconds.empty()) {
        gCpu[{transport, mebibytes}] = cpuSeconds / static_cast<double>(seconds.size());
        state.counters["service_cpu_s"] = gCpu[{transport, mebibytes}];
        std::sort(seconds.begin(), seconds.end());
        gRoundTrips[{transport, mebibytes}] = std::move(seconds);
    }
}

void BM_TarnLargeEchoTcp(benchmark::State& state) {
    const int mebibytes = static_cast<int>(state.range(0));
    const std::string data(static_cast<size_t>(mebibytes) * kMiB, 'x');
    const std::string request = EchoRequest(data);
    const std::string expected = EchoAnswer(data);
    const int fd = ConnectTcp(TarnFixture::Get().Port());
    std::string answer(expected.size(), '\0');
    std::vector<double> seconds;
    bool failed = false;
    const double cpuBefore = CpuSeconds(TarnFixture::Get().Pid());
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (!TcpRoundTrip(fd, request, answer) || answer != expected) {
            state.SkipWithError("no answer, or a wrong one");
            failed = true;
            break;
        }
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    const double cpu = CpuSeconds(TarnFixture::Get().Pid()) - cpuBefore;
    ::close(fd);
    Record(state, "TCP", mebibytes, std::move(seconds), cpu, failed);
}

void BM_TarnLargeEchoPipe(benchmark::State& state) {
    const int mebibytes = static_cast<int>(state.range(0));
    const std::string data(static_cast<size_t>(mebibytes) * kMiB, 'x');
    const std::string request = EchoRequest(data);
    const std::string expected = EchoAnswer(data);
    std::unique_ptr<platform::PipeClient> client = tarnconsole::OpenMessagePipe(TarnFixture::Get().PipeName(), 100);
    if (!client) {
        state.SkipWithError("cannot open the pipe");
        return;
    }
    std::string answer;
    std::vector<double> seconds;
    bool failed = false;
    const double cpuBefore = CpuSeconds(TarnFixture::Get().Pid());
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (!PipeRoundTrip(*client, request, answer) || answer != expected) {
            static std::string why;
            why = "no answer, or a wrong one (error " + std::to_string(platform::GetLastError()) +
                  "): " + answer.substr(0, 200);
            state.SkipWithError(why.c_str());
            failed = true;
            break;
        }
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    Record(state, "pipe", mebibytes, std::move(seconds), CpuSeconds(TarnFixture::Get().Pid()) - cpuBefore, failed);
}

void PrintDoublings() {
    std::printf("\nLarge echo by size: fastest and median round trip, and the service's CPU time per round trip; "
                "ratio = this size / half the size (linear: about 2)\n");
    std::printf("%6s %6s %10s %10s %7s %10s %7s\n", "", "MiB", "fastest s", "median s", "ratio", "cpu s", "ratio");
    for (const char* transport : {"TCP", "pipe"}) {
        double previous = 0;
        double previousCpu = 0;
        for (int mebibytes = 4; mebibytes <= 64; mebibytes *= 2) {
            auto found = gRoundTrips.find({transport, mebibytes});
            if (found == gRoundTrips.end()) {
                if (gFailed.count({transport, mebibytes}) > 0) {
                    std::printf("%6s %6d %10s\n", transport, mebibytes, "failed");
                }
                previous = 0; // not run, or failed
                previousCpu = 0;
                continue;
            }
            const std::vector<double>& seconds = found->second;
            const double fastest = seconds.front();
            const double median = seconds[seconds.size() / 2];
            const double cpu = gCpu[{transport, mebibytes}];
            char ratio[16] = "-";
            char cpuRatio[16] = "-";
            if (previous > 0) {
                std::snprintf(ratio, sizeof ratio, "%.2f", fastest / previous);
            }
            if (previousCpu > 0) {
                std::snprintf(cpuRatio, sizeof cpuRatio, "%.2f", cpu / previousCpu);
            }
            const bool above =
                (previous > 0 && fastest / previous > 2.3) || (previousCpu > 0 && cpu / previousCpu > 2.3);
            std::printf("%6s %6d %10.3f %10.3f %7s %10.3f %7s%s\n", transport, mebibytes, fastest, median, ratio, cpu,
                        cpuRatio, above ? "  above 2.3" : "");
            previous = fastest;
            previousCpu = cpu;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    for (int mebibytes = 4; mebibytes <= 64; mebibytes *= 2) {
        benchmark::RegisterBenchmark("BM_TarnLargeEchoTcp", BM_TarnLargeEchoTcp)
            ->Arg(mebibytes)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    }
    for (int mebibytes = 4; mebibytes <= 64; mebibytes *= 2) {
        benchmark::RegisterBenchmark("BM_TarnLargeEchoPipe", BM_TarnLargeEchoPipe)
            ->Arg(mebibytes)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    }
    benchmark::RunSpecifiedBenchmarks();
    PrintDoublings();
    return 0;
}
