// How fast a Set wakes a wait, and what waiting costs while nothing happens.
//   BM_WakeAcrossThreads/named:0|1   ping-pong between two threads of this process; one iteration is a round
//                                    trip (two wake-ups)
//   BM_WakeAcrossProcesses           the same with a second process (this program started again as "--echo")
//   BM_PollWokenAcrossProcesses      a poll on a descriptor and a named event, asleep, ended by a Set in a second
//                                    process ("--setter"): the time from the Set to the poll's return. Figure:
//                                    within 20 ms (max_ms; over_20ms counts the wakes that took longer)
//   BM_IdleWaitCpu                   100 threads blocked in WaitForOne for a second: the process CPU time spent
#include "platform/Event.h"
#include "platform/MachineRoot.h"
#include "platform/WinError.h"

#include "ChildProcess.h"
#include "TempMachineRoot.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

// Both sides must use the same names: the benchmark creates the events and the second process
// opens them by name.
constexpr const char* kPing = "Local\\bench-ping";
constexpr const char* kPong = "Local\\bench-pong";
constexpr const char* kQuit = "Local\\bench-quit";

// The second process: answers every ping with a pong until quit.
int EchoMain() {
    // Opens and never creates, so the parent must have made all three events before it starts this
    // process. If one is absent the exit code is 2.
    std::unique_ptr<Event> ping = Event::Open(kPing);
    std::unique_ptr<Event> pong = Event::Open(kPong);
    std::unique_ptr<Event> quit = Event::Open(kQuit);
    if (!ping || !pong || !quit) {
        return 2;
    }
    // The parent takes this first pong before its timed loop, which keeps the process start out of
    // the figures.
    pong->Set(); // ready
    for (;;) {
        // quit comes first and so reports kWaitObject0, ping kWaitObject0 + 1. The limit of a
        // minute ends the process should its parent vanish: exit code 1, against 0 for quit.
        uint32_t r = WaitForAny({quit.get(), ping.get()}, 60000);
        if (r != kWaitObject0 + 1) {
            return r == kWaitObject0 ? 0 : 1;
        }
        pong->Set();
    }
}

// The monotonic clock is common to the processes of one machine, so a time noted in one can be
// subtracted from a time read in the other. 5 s and 250 ns give 5000000250.
long long MonotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// The time of the last Set, shared by the two processes through a file of the machine root.
class SharedTime {
public:
    // The creating side must come first: it empties the file and extends it to the size of one
    // value, which reads as zero. Touching a mapping of a file still empty would raise SIGBUS.
    SharedTime(const std::string& path, bool create) {
        const int fd = ::open(path.c_str(), create ? O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC : O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0 && (!create || ::ftruncate(fd, sizeof(long long)) == 0)) {
            void* page = ::mmap(nullptr, sizeof(long long), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            // The mapped bytes are used as the atomic itself, so this depends on the atomic being
            // lock-free and as large as a plain long long.
            time_ = page != MAP_FAILED ? static_cast<std::atomic<long long>*>(page) : nullptr;
        }
        // The mapping stays valid after the descriptor is closed, so none has to be kept.
        if (fd >= 0) {
            ::close(fd);
        }
    }
    ~SharedTime() {
        if (time_ != nullptr) {
            ::munmap(time_, sizeof(long long));
        }
    }
    // To be asked before Time(), which dereferences the pointer without a check.
    bool Ok() const { return time_ != nullptr; }
    std::atomic<long long>& Time() { return *time_; }

private:
    std::atomic<long long>* time_ = nullptr;
};

// The second process of the poll wake: on every ping it pauses (so that the poll is asleep), notes the time
// and sets pong, until quit.
int SetterMain(const char* timePath) {
    std::unique_ptr<Event> ping = Event::Open(kPing);
    std::unique_ptr<Event> pong = Event::Open(kPong);
    std::unique_ptr<Event> quit = Event::Open(kQuit);
    SharedTime shared(timePath, false);
    if (!ping || !pong || !quit || !shared.Ok()) {
        return 2;
    }
    // Nobody sets this event, so waiting on it for 2 ms always times out and serves as a short
    // sleep.
    std::unique_ptr<Event> pause = Event::CreateUnnamed(true, false);
    pong->Set(); // ready
    for (;;) {
        uint32_t r = WaitForAny({quit.get(), ping.get()}, 60000);
        if (r != kWaitObject0 + 1) {
            return r == kWaitObject0 ? 0 : 1;
        }
        WaitForOne(pause.get(), 2);
        // The time must be stored before the Set. The other way round, the poll could return and
        // read the time of the previous round.
        shared.Time().store(MonotonicNs());
        pong->Set();
    }
}

// CPU time of all threads of the process together, user and system: 1 s and 500000000 ns give 1500
// ms.
double ProcessCpuMs() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

void BM_WakeAcrossThreads(benchmark::State& state) {
    // Declared first and so destroyed last, after the events made within it.
    kyvtest::TempMachineRoot root;
    PrepareMachineRoot();
    bool named = state.range(0) != 0;
    std::unique_ptr<Event> ping = Event::Create(named ? kPing : "", false, false);
    std::unique_ptr<Event> pong = Event::Create(named ? kPong : "", false, false);
    // The flags are those of Win32's CreateEvent, manual reset and then initial state: quit stays
    // set once set, while each Set of ping or pong releases one wait.
    std::unique_ptr<Event> quit = Event::CreateUnnamed(true, false);
    std::thread echo([&] {
        while (WaitForAny({quit.get(), ping.get()}, kInfinite) == kWaitObject0 + 1) {
            pong->Set();
        }
    });
    for (auto _ : state) {
        ping->Set();
        if (WaitForOne(pong.get(), 5000) != kWaitObject0) {
            state.SkipWithError("no pong");
            // Leaves the loop instead of returning, because the echo thread must still be told to
            // quit and be joined; destroying a joinable std::thread ends the program.
            break;
        }
    }
    quit->Set();
    echo.join();
    state.SetLabel(named ? "named, round trip" : "unnamed, round trip");
}
// Measured in real time, because this thread sleeps for part of every round trip and its CPU time
// would leave that out.
BENCHMARK(BM_WakeAcrossThreads)->Arg(0)->Arg(1)->UseRealTime();

void BM_WakeAcrossProcesses(benchmark::State& state) {
    kyvtest::TempMachineRoot root;
    PrepareMachineRoot();
    // All three events exist before the child starts, since it only opens them.
    std::unique_ptr<Event> ping = Event::Create(kPing, false, false);
    std::unique_ptr<Event> pong = Event::Create(kPong, false, false);
    std::unique_ptr<Event> quit = Event::Create(kQuit, true, false);
    char self[4096] = {};
    // readlink adds no terminating NUL, so the path is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0) {
        state.SkipWithError("cannot find this program");
        return;
    }
    kyvtest::ChildProcess echo(std::string(self, static_cast<size_t>(n)), {"--echo"});
    if (WaitForOne(pong.get(), 10000) != kWaitObject0) {
        state.SkipWithError("the echo process did not start");
        return;
    }
    for (auto _ : state) {
        ping->Set();
        if (WaitForOne(pong.get(), 5000) != kWaitObject0) {
            state.SkipWithError("no pong");
            break;
        }
    }
    quit->Set();
    int code = 0;
    echo.Wait(5000, &code);
    state.SetLabel("named, round trip");
}
BENCHMARK(BM_WakeAcrossProcesses)->UseRealTime();

void BM_PollWokenAcrossProcesses(benchmark::State& state) {
    kyvtest::TempMachineRoot root;
    PrepareMachineRoot();
    std::unique_ptr<Event> ping = Event::Create(kPing, false, false);
    std::unique_ptr<Event> pong = Event::Create(kPong, false, false);
    std::unique_ptr<Event> quit = Event::Create(kQuit, true, false);
    const std::string timePath = root.Path() + "/set-time";
    // Creates and sizes the file before the child maps it.
    SharedTime shared(timePath, true);
    char self[4096] = {};
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0 || !shared.Ok()) {
        state.SkipWithError("cannot find this program or share the time");
        return;
    }
    kyvtest::ChildProcess setter(std::string(self, static_cast<size_t>(n)), {"--setter", timePath});
    if (WaitForOne(pong.get(), 10000) != kWaitObject0) {
        state.SkipWithError("the setting process did not start");
        return;
    }
    // Nothing is ever written to this pipe, so its read end never becomes ready and just the event
    // can end the poll early.
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        state.SkipWithError("no pipe");
        return;
    }
    long long worstNs = 0;
    long long over = 0;
    for (auto _ : state) {
        // The setter's pause of 2 ms after this ping gives the poll below time to fall asleep, so
        // a real wake is measured.
        ping->Set();
        pollfd p[1] = {{fds[0], POLLIN, 0}};
        if (PollWithHandles(p, 1, {pong.get()}, 5000) != 0) {
            state.SkipWithError("the poll was not woken by the Set");
            break;
        }
        // Runs from the stored time to the poll's return, so the pause is not counted: stored at
        // 1000000 ns and read at 1085000 ns gives 85000 ns. Exactly 20 ms still counts as within
        // the figure.
        const long long wakeNs = MonotonicNs() - shared.Time().load();
        worstNs = std::max(worstNs, wakeNs);
        over += wakeNs > 20000000LL ? 1 : 0;
        // Manual time is given in seconds: 85000 ns becomes 0.000085 and is shown as 85 us.
        state.SetIterationTime(static_cast<double>(wakeNs) / 1e9);
    }
    quit->Set();
    int code = 0;
    setter.Wait(5000, &code);
    ::close(fds[0]);
    ::close(fds[1]);
    state.counters["max_ms"] = static_cast<double>(worstNs) / 1e6;
    state.counters["over_20ms"] = static_cast<double>(over);
    state.SetLabel("Set to the poll's return, figure: within 20 ms");
}
BENCHMARK(BM_PollWokenAcrossProcesses)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_IdleWaitCpu(benchmark::State& state) {
    kyvtest::TempMachineRoot root;
    PrepareMachineRoot();
    const int kThreads = 100;
    double cpuMs = 0;
    for (auto _ : state) {
        std::unique_ptr<Event> named = Event::Create("Local\\bench-idle", true, false);
        std::unique_ptr<Event> local = Event::CreateUnnamed(true, false);
        std::unique_ptr<Event> release = Event::CreateUnnamed(true, false);
        // Counts the threads that are running, not those already asleep, hence the further 100 ms
        // before the measurement.
        std::atomic<int> started{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            // i is copied because the loop goes on changing it. Even threads wait on the named
            // event and odd ones on the unnamed, 50 each; neither is ever set, so release ends
            // every wait.
            threads.emplace_back([&, i] {
                ++started;
                WaitForAny({release.get(), i % 2 == 0 ? named.get() : local.get()}, kInfinite);
            });
        }
        while (started < kThreads) {
            std::this_thread::yield();
        }
        std::unique_ptr<Event> pause = Event::CreateUnnamed(true, false);
        WaitForOne(pause.get(), 100); // let them all reach their poll
        double before = ProcessCpuMs();
        // The window lasts one second, so the difference reads directly as CPU milliseconds per
        // second: 5 ms would be 0.5 % of one core.
        WaitForOne(pause.get(), 1000);
        cpuMs = ProcessCpuMs() - before;
        release->Set();
        // The threads refer to the events and the counter of this iteration, so they must be
        // joined before those go out of scope.
        for (auto& t : threads) {
            t.join();
        }
    }
    state.counters["cpu_ms_per_s"] = cpuMs;
    state.SetLabel("100 threads blocked for 1 s");
}
// One iteration is enough: the result is the counter cpu_ms_per_s, not the time taken, which is
// mostly the two pauses.
BENCHMARK(BM_IdleWaitCpu)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The child modes are picked out before the benchmark library starts; otherwise a child would
    // run the benchmarks itself instead of answering its parent.
    if (argc == 2 && std::strcmp(argv[1], "--echo") == 0) {
        return EchoMain();
    }
    if (argc == 3 && std::strcmp(argv[1], "--setter") == 0) {
        return SetterMain(argv[2]);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
