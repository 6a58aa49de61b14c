// The idle cost of the centre service: N emulated spooler printers (32 by default), each supervised with the
// default polling period, for a given time (600 s by default). Reports the service process's CPU use as a
// share of one core, its resident memory at the start, in the middle and at the end of the measure, and its
// threads (in all and per printer). The printers and the service live in a private machine root made for the
// run; everything is stopped and removed at the end.
//
//   bench_centre_idle [seconds] [printers] [debug|quiet|floor|kind5] [settle seconds, 60 by default]
// With "debug" the service writes its debug log, and the run ends with the count of printer-event runs.
// With "kind5" a notification client of kind 5 only (as the framework service connects) is connected before
// the settling time, and the run ends with the count of records it got then and during the measure.
// With "floor" no service runs: this process does the polling's bare work itself (one thread a printer, each
// reading a fresh status through portmem and then waiting the default period), the cost the service's
// supervision is measured against.
#include "process_support/CentreProcess.h"
#include "TempMachineRoot.h"
#include "portmem.h"

#include "platform/Event.h"
#include "platform/NamedPipe.h"
#include "platform/PipeClient.h"
#include "platform/Waitable.h"
#include "platform/WinError.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <atomic>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// utime + stime of the process in clock ticks.
long long CpuTicks(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = 0;
    long long stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) {
            utime = std::atoll(field.c_str());
        } else if (i == 15) {
            stime = std::atoll(field.c_str());
            break;
        }
    }
    return utime + stime;
}

// A "Key:   value" line of /proc/<pid>/status, as a number (kB for memory).
long long StatusValue(int pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, key.size() + 1, key + ":") == 0) {
            return std::atoll(line.c_str() + key.size() + 1);
        }
    }
    return -1;
}

// Clock ticks spent over elapsed seconds, as a share of one core in per cent.
double CpuShare(long long ticks, double elapsed) {
    return 100.0 * static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK)) / elapsed;
}

// The polling's bare work for every printer, in this process, for the given time: a fresh status through
// portmem, then the default period's wait on a stop event. Prints this process's CPU use.
int RunFloor(const std::vector<std::unique_ptr<centretest::EmulatedPrinter>>& printers, int seconds, int settle) {
    std::unique_ptr<platform::Event> stop = platform::Event::CreateUnnamed(true, false);
    std::atomic<long long> readings{0};
    std::atomic<long long> failures{0};
    std::vector<std::thread> threads;
    for (const auto& printer : printers) {
        const std::string address = printer->Address();
        threads.emplace_back([&, address] {
            const TombleHandle handle = OpenTombleEx1(address.c_str());
            char status[4096];
            TombleEvent stops[] = {stop.get()}; // the service's readings end on its poll-stop event too
            while (platform::WaitForOne(stop.get(), 0) == platform::kWaitTimeout) {
                uint32_t length = 0;
                if (handle != 0 && ReadStatusExEx(handle, status, sizeof status, &length, 1000, stops, 1) != 0) {
                    ++readings;
                } else {
                    ++failures;
                }
                platform::WaitForOne(stop.get(), 500);
            }
            if (handle != 0) {
                CloseTomble(handle);
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(settle));
    const long long ticksStart = CpuTicks(getpid());
    const long long readingsStart = readings.load();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long long ticksEnd = CpuTicks(getpid());
    const long long done = readings.load() - readingsStart;
    stop->Set();
    for (auto& thread : threads) {
        thread.join();
    }
    const double cpu = CpuShare(ticksEnd - ticksStart, elapsed);
    std::printf("printers            %zu (bare polling through portmem, no service)\n", printers.size());
    std::printf("measured            %.1f s, %.1f readings/s, %lld failed in all\n", elapsed,
                static_cast<double>(done) / elapsed, failures.load());
    std::printf("CPU                 %.2f %% of one core\n", cpu);
    return 0;
}

// A notification client of one kind on its own thread, counting the records it receives.
class CountingClient {
public:
    bool Connect(const std::string& pipe, uint32_t kind) {
        for (int i = 0; i < 100 && !client_; ++i) {
            if (platform::WaitNamedPipe(pipe, 100)) {
                client_ = platform::PipeClient::Open(pipe, 1000);
            }
        }
        if (!client_ || !client_->SetReadMode(platform::PipeReadMode::Message)) {
            return false;
        }
        const uint8_t value[4] = {static_cast<uint8_t>(kind), static_cast<uint8_t>(kind >> 8), 0, 0};
        size_t moved = 0;
        if (!client_->Write(value, sizeof value, &moved, 2000) || moved != sizeof value) {
            return false;
        }
        reader_ = std::thread([this] {
            std::vector<uint8_t> buffer(4096);
            size_t got = 0;
            while (!stop_.load()) {
                if (client_->Read(buffer.data(), buffer.size(), &got, 500)) {
                    ++records_;
                } else if (platform::GetLastError() != platform::kErrorSemTimeout) {
                    break;
                }
            }
        });
        return true;
    }
    long long Records() const { return records_.load(); }
    ~CountingClient() {
        stop_ = true;
        if (reader_.joinable()) {
            reader_.join();
        }
    }

private:
    std::unique_ptr<platform::PipeClient> client_;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::atomic<long long> records_{0};
};

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 600;
    const int count = argc > 2 ? std::atoi(argv[2]) : 32;
    if (seconds <= 0 || count <= 0) {
        std::fprintf(stderr, "usage: bench_centre_idle [seconds] [printers]\n");
        return 2;
    }
    kyvtest::TempMachineRoot root;
    std::vector<std::unique_ptr<centretest::EmulatedPrinter>> printers;
    for (int i = 0; i < count; ++i) {
        printers.push_back(std::make_unique<centretest::EmulatedPrinter>("Duvo Idle " + std::to_string(i + 1)));
        if (!printers.back()->Ok()) {
            std::fprintf(stderr, "printer %d: %s\n", i + 1, printers.back()->Error().c_str());
            return 1;
        }
    }
    const int settle = argc > 4 ? std::atoi(argv[4]) : 60;
    if (argc > 3 && std::string(argv[3]) == "floor") {
        return RunFloor(printers, seconds, settle);
    }
    const bool debug = argc > 3 && std::string(argv[3]) == "debug";
    if (debug) {
        centretest::CentreService::EnableDebugLog();
    }
    centretest::CentreService service;
    if (!service.Start()) {
        std::fprintf(stderr, "the centre service did not start\n");
        return 1;
    }
    const auto setupStart = std::chrono::steady_clock::now();
    for (const auto& printer : printers) {
        if (service.WaitForSupervision(printer->Name(), 60000).empty()) {
            std::fprintf(stderr, "%s was not supervised\n", printer->Name().c_str());
            return 1;
        }
    }
    const double setup = std::chrono::duration<double>(std::chrono::steady_clock::now() - setupStart).count();
    CountingClient kind5;
    const bool withClient = argc > 3 && std::string(argv[3]) == "kind5";
    if (withClient && !kind5.Connect(service.NotificationPipe(), 5)) {
        std::fprintf(stderr, "the kind-5 client did not connect\n");
        return 1;
    }
    // The take-overs and the first printer events (each reads some 50 values of its printer) settle first.
    std::this_thread::sleep_for(std::chrono::seconds(settle));

    const int pid = service.Pid();
    const long long rssStart = StatusValue(pid, "VmRSS");
    const long long threadsStart = StatusValue(pid, "Threads");
    const long long ticksStart = CpuTicks(pid);
    const long long recordsStart = kind5.Records();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(seconds * 500));
    const long long rssMiddle = StatusValue(pid, "VmRSS");
    std::this_thread::sleep_for(std::chrono::milliseconds(seconds * 500));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long long ticksEnd = CpuTicks(pid);
    const long long rssEnd = StatusValue(pid, "VmRSS");
    const long long threadsEnd = StatusValue(pid, "Threads");
    const long long recordsEnd = kind5.Records();

    const double cpu = CpuShare(ticksEnd - ticksStart, elapsed);
    std::printf("printers            %d (all supervised after %.1f s)\n", count, setup);
    std::printf("measured            %.1f s\n", elapsed);
    std::printf("CPU                 %.2f %% of one core\n", cpu);
    std::printf("RSS                 %lld kB at start, %lld kB in the middle, %lld kB at the end\n", rssStart,
                rssMiddle, rssEnd);
    std::printf("threads             %lld at start, %lld at the end (%.2f per printer)\n", threadsStart, threadsEnd,
                static_cast<double>(threadsEnd) / count);
    if (withClient) {
        std::printf("kind-5 records      %lld while settling, %lld during the measure\n", recordsStart,
                    recordsEnd - recordsStart);
    }
    if (debug) {
        const std::string log = service.DebugLog();
        for (int n = 1; n <= 4; ++n) {
            const std::string begin = "[EV" + std::to_string(n) + "PrinterEventSupervisor] [Begin processing]";
            size_t runs = 0;
            for (size_t at = log.find(begin); at != std::string::npos; at = log.find(begin, at + 1)) {
                ++runs;
            }
            std::printf("event %d runs        %zu\n", n, runs);
        }
    }
    const int code = service.Stop(60000);
    std::printf("stop                exit code %d\n", code);
    return 0;
}
