// Named pipes beside a bare Unix socketpair doing the same work: the round trip of one 1184-byte record,
// the throughput of 1 MiB messages, and what 100 reads blocked on idle pipes cost in CPU. The ratios of the
// pipe to the socketpair follow the table. The record round trip is meant to be run on one CPU as well
// (taskset -c N): the pipe's extra work then shows instead of hiding in the other core's idle time.
#include "PipeRecordExchange.h"
#include "RunTable.h"

#include "platform/Event.h"
#include "platform/MachineRoot.h"
#include "platform/NamedPipe.h"

#include "TempMachineRoot.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

constexpr size_t kRecordSize = kPipeRecordSize;
constexpr size_t kBigMessage = 1024 * 1024;
constexpr const char kBenchPipe[] = "\\\\.\\pipe\\KyvBenchPipe";

// What PipeResponder does, over a socketpair with blocking calls: the responder knows the message size.
class SocketResponder {
public:
    SocketResponder(size_t messageSize, bool echo) : size_(messageSize) {
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_);
        thread_ = std::thread([this, echo] { Run(echo); });
    }
    ~SocketResponder() {
        ::shutdown(fds_[0], SHUT_RDWR);
        thread_.join();
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    int Fd() const { return fds_[0]; }

private:
    void Run(bool echo) {
        std::vector<uint8_t> buffer(size_);
        for (;;) {
            if (::recv(fds_[1], buffer.data(), size_, MSG_WAITALL) != static_cast<ssize_t>(size_)) {
                return;
            }
            size_t answer = echo ? size_ : 4;
            if (::send(fds_[1], buffer.data(), answer, MSG_NOSIGNAL) != static_cast<ssize_t>(answer)) {
                return;
            }
        }
    }
    size_t size_;
    int fds_[2] = {-1, -1};
    std::thread thread_;
};

void BM_PipeRecordRoundTrip(benchmark::State& state) {
    PipeRecordRoundTripLoop(state, kBenchPipe);
}
BENCHMARK(BM_PipeRecordRoundTrip)->UseRealTime();

void BM_SocketpairRecordRoundTrip(benchmark::State& state) {
    SocketResponder responder(kRecordSize, true);
    std::vector<uint8_t> record(kRecordSize, 0x42), answer(kRecordSize);
    for (auto _ : state) {
        if (::send(responder.Fd(), record.data(), record.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(kRecordSize) ||
            ::recv(responder.Fd(), answer.data(), answer.size(), MSG_WAITALL) != static_cast<ssize_t>(kRecordSize)) {
            state.SkipWithError("socket exchange failed");
            break;
        }
    }
}
BENCHMARK(BM_SocketpairRecordRoundTrip)->UseRealTime();

void BM_PipeMessageThroughput(benchmark::State& state) {
    PipeResponder responder(kBenchPipe, false);
    std::vector<uint8_t> message(kBigMessage, 0x17);
    uint8_t ack[4];
    for (auto _ : state) {
        size_t got = 0;
        if (!responder.Client().Write(message.data(), message.size(), nullptr) ||
            !responder.Client().Read(ack, sizeof(ack), &got)) {
            state.SkipWithError("pipe transfer failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBigMessage));
}
BENCHMARK(BM_PipeMessageThroughput)->UseRealTime();

void BM_SocketpairMessageThroughput(benchmark::State& state) {
    SocketResponder responder(kBigMessage, false);
    std::vector<uint8_t> message(kBigMessage, 0x17);
    uint8_t ack[4];
    for (auto _ : state) {
        if (::send(responder.Fd(), message.data(), message.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(kBigMessage) ||
            ::recv(responder.Fd(), ack, sizeof(ack), MSG_WAITALL) != 4) {
            state.SkipWithError("socket transfer failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBigMessage));
}
BENCHMARK(BM_SocketpairMessageThroughput)->UseRealTime();

// Context switches of the whole process so far: every wake-up of a thread counts one.
long ContextSwitches() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

double ProcessCpuMs() {
    timespec now;
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// 100 connected instances, each with a thread blocked in Read on a named stop event, idle for one second:
// the CPU the process spends and the thread wake-ups meanwhile, then how long the stop event takes to end
// all 100 reads.
void BM_IdleBlockedPipeReads(benchmark::State& state) {
    constexpr int kReaders = 100;
    for (auto _ : state) {
        auto stop = Event::Create("Local\\KyvBenchIdleStop", true, false);
        std::vector<std::unique_ptr<PipeServer>> servers;
        std::vector<std::unique_ptr<PipeClient>> clients;
        for (int i = 0; i < kReaders; ++i) {
            servers.push_back(PipeServer::Create("KyvBenchIdle", PipeServerOptions()));
            clients.push_back(PipeClient::Open("KyvBenchIdle"));
        }
        std::atomic<int> blocked{0};
        std::vector<std::thread> readers;
        for (int i = 0; i < kReaders; ++i) {
            readers.emplace_back([&, i] {
                char buffer[64];
                blocked++;
                servers[i]->Read(buffer, sizeof(buffer), nullptr, kInfinite, {stop.get()});
            });
        }
        while (blocked.load() < kReaders) {
            std::this_thread::yield();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // let every thread reach its poll()
        double cpuBefore = ProcessCpuMs();
        long switchesBefore = ContextSwitches();
        auto wallBefore = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        double cpuMs = ProcessCpuMs() - cpuBefore;
        long switches = ContextSwitches() - switchesBefore - 1; // the sleeping main thread wakes once
        double wallMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallBefore).count();
        auto stopAt = std::chrono::steady_clock::now();
        stop->Set();
        for (auto& reader : readers) {
            reader.join();
        }
        double stopMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stopAt).count();
        state.counters["idle_cpu_ms_per_s"] = cpuMs * 1000.0 / wallMs;
        state.counters["idle_wakeups"] = static_cast<double>(switches);
        state.counters["stop_all_ms"] = stopMs;
    }
}
BENCHMARK(BM_IdleBlockedPipeReads)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void PrintRatios(const kyvbench::RunTable& runs) {
    std::printf("\nRatios\n");
    std::printf("  pipe / socketpair, 1184-byte record round trip  %5.2f\n",
                kyvbench::Ratio(runs.MedianTime("BM_PipeRecordRoundTrip/real_time"),
                                runs.MedianTime("BM_SocketpairRecordRoundTrip/real_time")));
    std::printf("  pipe / socketpair, 1 MiB messages (MB/s)        %5.2f\n",
                kyvbench::Ratio(runs.MedianBytesPerSecond("BM_PipeMessageThroughput/real_time"),
                                runs.MedianBytesPerSecond("BM_SocketpairMessageThroughput/real_time")));
}

} // namespace

int main(int argc, char** argv) {
    kyvtest::TempMachineRoot root; // a private machine root for the pipes and events of this run
    PrepareMachineRoot();
    return kyvbench::RunAndPrint(argc, argv, PrintRatios);
}
