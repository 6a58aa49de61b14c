// The idle cost of the centre service: N emulated spooler printers (32 by default), each supervised with the
// default polling period and the shipped interval of the passes over the spooler's printers, for a given time
// (600 s by default). Reports the service process's CPU use as a share of one core, its resident memory at the
// start, in the middle and at the end of the measure, and its threads (in all and per printer). The printers
// and the service live in a private machine root made for the run; everything is stopped and removed at the end.
//
//   bench_centre_idle [seconds] [printers] [debug|quiet|floor|kind5|both] [settle seconds, 60 by default]
//                     [repetitions, 3 by default, "both" only]
// With "debug" the service writes its debug log, and the run ends with the count of printer-event runs.
// With "kind5" a notification client of kind 5 only (as the framework service connects) is connected before
// the settling time, and the run ends with the count of records it got then and during the measure.
// With "floor" no service runs: this process does the polling's bare work itself (one thread a printer, each
// reading a fresh status through portmem and then waiting the default period), the cost the service's
// supervision is measured against.
// With "both" the floor and the service are measured one after the other on the same printers, the given
// number of times each (the service started afresh every time), and the run ends with the medians, the
// ratio of the service's median to the floor's and the median of the ratios of each service run to the floor
// run before it.
#include "process_support/CentreProcess.h"
#include "TempMachineRoot.h"
#include "portmem.h"

#include "platform/Event.h"
#include "platform/NamedPipe.h"
#include "platform/PipeClient.h"
#include "platform/Waitable.h"
#include "platform/WinError.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <atomic>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The CPU time of every thread of the process in nanoseconds (the scheduler's own count, exact where the
// clock ticks of /proc/<pid>/stat are 10 ms grains), by thread.
std::map<std::string, long long> ThreadCpuNanos(int pid) {
    std::map<std::string, long long> result;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) {
        return result;
    }
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
        long long nanos = 0;
        if (in >> nanos) {
            result[entry->d_name] = nanos;
        }
    }
    closedir(dir);
    return result;
}

// The CPU time the process's threads spent between two readings, in seconds (a thread that ended in between
// is not counted; an idle process keeps its threads).
double CpuSecondsBetween(const std::map<std::string, long long>& start, const std::map<std::string, long long>& end) {
    long long nanos = 0;
    for (const auto& thread : end) {
        const auto before = start.find(thread.first);
        nanos += thread.second - (before != start.end() ? before->second : 0);
    }
    return static_cast<double>(nanos) / 1e9;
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

// CPU seconds spent over elapsed seconds, as a share of one core in per cent.
double CpuShare(double seconds, double elapsed) {
    return 100.0 * seconds / elapsed;
}

// The polling's bare work for every printer, in this process, for the given time: a fresh status through
// portmem, then the default period's wait on a stop event. Prints this process's CPU use and returns it.
double RunFloor(const std::vector<std::unique_ptr<centretest::EmulatedPrinter>>& printers, int seconds, int settle) {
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
    const auto cpuStart = ThreadCpuNanos(getpid());
    const long long readingsStart = readings.load();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto cpuEnd = ThreadCpuNanos(getpid());
    const long long done = readings.load() - readingsStart;
    stop->Set();
    for (auto& thread : threads) {
        thread.join();
    }
    const double cpu = CpuShare(CpuSecondsBetween(cpuStart, cpuEnd), elapsed);
    std::printf("printers            %zu (bare polling through portmem, no service)\n", printers.size());
    std::printf("measured            %.1f s, %.1f readings/s, %lld failed in all\n", elapsed,
                static_cast<double>(done) / elapsed, failures.load());
    std::printf("CPU                 %.2f %% of one core\n", cpu);
    return cpu;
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

// The service supervising every printer: started, given the settling time, measured for the given time and
// stopped. Prints what it measured; the CPU share, or a negative value when the service did not run.
double RunService(const std::vector<std::unique_ptr<centretest::EmulatedPrinter>>& printers, int seconds, int settle,
                  const std::string& mode) {
    const int count = static_cast<int>(printers.size());
    const bool debug = mode == "debug";
    if (debug) {
        centretest::CentreService::EnableDebugLog();
    }
    centretest::CentreService service;
    // The service passes over the spooler's printers at its shipped interval (3 s): the test folder's shorter
    // one (500 ms) would count six times the spooler look-ups of an installed service as its idle cost.
    ::unsetenv("KYVERN_CENTRE_PASS_INTERVAL_MS");
    if (!service.Start()) {
        std::fprintf(stderr, "the centre service did not start\n");
        return -1;
    }
    const auto setupStart = std::chrono::steady_clock::now();
    for (const auto& printer : printers) {
        if (service.WaitForSupervision(printer->Name(), 60000).empty()) {
            std::fprintf(stderr, "%s was not supervised\n", printer->Name().c_str());
            return -1;
        }
    }
    const double setup = std::chrono::duration<double>(std::chrono::steady_clock::now() - setupStart).count();
    CountingClient kind5;
    const bool withClient = mode == "kind5";
    if (withClient && !kind5.Connect(service.NotificationPipe(), 5)) {
        std::fprintf(stderr, "the kind-5 client did not connect\n");
        return -1;
    }
    // The take-overs and the first printer events (each reads some 50 values of its printer) settle first.
    std::this_thread::sleep_for(std::chrono::seconds(settle));

    const int pid = service.Pid();
    const long long rssStart = StatusValue(pid, "VmRSS");
    const long long threadsStart = StatusValue(pid, "Threads");
    const auto cpuStart = ThreadCpuNanos(pid);
    const long long recordsStart = kind5.Records();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(seconds * 500));
    const long long rssMiddle = StatusValue(pid, "VmRSS");
    std::this_thread::sleep_for(std::chrono::milliseconds(seconds * 500));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto cpuEnd = ThreadCpuNanos(pid);
    const long long rssEnd = StatusValue(pid, "VmRSS");
    const long long threadsEnd = StatusValue(pid, "Threads");
    const long long recordsEnd = kind5.Records();

    const double cpu = CpuShare(CpuSecondsBetween(cpuStart, cpuEnd), elapsed);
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
    return cpu;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// The floor and the service in turn, `repetitions` times each; the medians and their ratio.
int RunBoth(const std::vector<std::unique_ptr<centretest::EmulatedPrinter>>& printers, int seconds, int settle,
            int repetitions) {
    // The floor's own threads settle within a few readings.
    const int floorSettle = settle < 5 ? settle : 5;
    std::vector<double> floor;
    std::vector<double> service;
    for (int i = 0; i < repetitions; ++i) {
        std::printf("-- floor %d of %d\n", i + 1, repetitions);
        floor.push_back(RunFloor(printers, seconds, floorSettle));
        std::printf("-- service %d of %d\n", i + 1, repetitions);
        const double cpu = RunService(printers, seconds, settle, "quiet");
        if (cpu < 0) {
            return 1;
        }
        service.push_back(cpu);
    }
    const double floorMedian = Median(floor);
    const double serviceMedian = Median(service);
    std::printf("floor median        %.2f %% of one core (%d runs)\n", floorMedian, repetitions);
    std::printf("service median      %.2f %% of one core (%d runs)\n", serviceMedian, repetitions);
    std::printf("ratio               %.2f (service / floor)\n", floorMedian > 0 ? serviceMedian / floorMedian : 0.0);
    // Each service run beside the floor run just before it: what the host's drift between runs does to both
    // cancels out of each pair.
    std::vector<double> pairs;
    for (int i = 0; i < repetitions; ++i) {
        if (floor[i] > 0) {
            pairs.push_back(service[i] / floor[i]);
        }
    }
    std::printf("pair ratio median   %.2f (service / the floor run before it, %zu pairs)\n",
                pairs.empty() ? 0.0 : Median(pairs), pairs.size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // a long run shows its progress even when its output is a file
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 600;
    const int count = argc > 2 ? std::atoi(argv[2]) : 32;
    const std::string mode = argc > 3 ? argv[3] : "";
    const int repetitions = argc > 5 ? std::atoi(argv[5]) : 3;
    if (seconds <= 0 || count <= 0 || repetitions <= 0) {
        std::fprintf(stderr, "usage: bench_centre_idle [seconds] [printers] [debug|quiet|floor|kind5|both] [settle] "
                             "[repetitions]\n");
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
    if (mode == "floor") {
        RunFloor(printers, seconds, settle);
        return 0;
    }
    if (mode == "both") {
        return RunBoth(printers, seconds, settle, repetitions);
    }
    return RunService(printers, seconds, settle, mode) < 0 ? 1 : 0;
}
