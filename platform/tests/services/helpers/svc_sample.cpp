// A sample service, framed as the suite's services are: the dispatcher runs the service main, which registers
// its handler, reports start-pending (3000 ms, then 60000 ms), running (accepting stop), then waits for the
// stop control; the handler reports stop-pending and wakes the main, which reports stop-pending (30000 ms)
// and stopped. Options (program arguments):
//   --journal PATH      append what happens ("main ARGS", "control N", "status STATE CHECKPOINT HINT")
//   --start-gate PATH   stay start-pending until PATH exists
//   --stop-gate PATH    stay stop-pending until PATH exists
//   --exit-code N       the exit code reported with stopped
//   --accept-shutdown   accept the shutdown control as well as stop
//   --exit-at-once N    exit with N without asking for the dispatcher
// Without the layer's start the dispatcher fails; the program then prints
// "StartServiceCtrlDispatcher failed, error code = N" and exits with 1.
#include "platform/ServiceDispatcher.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

using namespace platform::services;

namespace {

std::string g_journal, g_startGate, g_stopGate;
uint32_t g_exitCode = 0;
uint32_t g_accepted = kAcceptStop;

std::mutex g_mutex;
std::condition_variable g_stopRequested;
bool g_stop = false;
ServiceStatusHandle g_handle = 0;
uint32_t g_checkPoint = 1;

void Journal(const std::string& line) {
    if (g_journal.empty()) {
        return;
    }
    int fd = ::open(g_journal.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666); // as fopen makes files
    if (fd >= 0) {
        std::string text = line + "\n";
        (void)!::write(fd, text.data(), text.size());
        ::close(fd);
    }
}

// The gates are files the test creates; 20 s bounds a test that never opens one.
void WaitForGate(const std::string& path) {
    if (path.empty()) {
        return;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (::access(path.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void Report(uint32_t state, uint32_t waitHint, uint32_t exitCode = 0) {
    ServiceStatus status;
    status.currentState = state;
    status.controlsAccepted = state == kServiceStartPending ? 0 : g_accepted;
    status.win32ExitCode = exitCode;
    status.waitHint = waitHint;
    status.checkPoint = (state == kServiceRunning || state == kServiceStopped) ? 0 : g_checkPoint++;
    Journal("status " + std::to_string(state) + " " + std::to_string(status.checkPoint) + " " +
            std::to_string(waitHint));
    uint32_t error = SetServiceStatus(g_handle, status);
    if (error != 0) {
        Journal("status failed " + std::to_string(error));
    }
}

void Handler(uint32_t control) {
    Journal("control " + std::to_string(control));
    if (control == kControlStop || control == kControlShutdown) {
        Report(kServiceStopPending, 0);
        std::lock_guard<std::mutex> lock(g_mutex);
        g_stop = true;
        g_stopRequested.notify_all();
    }
}

void ServiceMain(const std::vector<std::string>& args) {
    std::string line = "main";
    for (const std::string& arg : args) {
        line += " " + arg;
    }
    Journal(line);
    uint32_t error = 0;
    g_handle = RegisterServiceCtrlHandler(args.empty() ? "" : args[0], Handler, &error);
    if (g_handle == 0) {
        Journal("register failed " + std::to_string(error));
        return;
    }
    Report(kServiceStartPending, 3000);
    Report(kServiceStartPending, 60000);
    WaitForGate(g_startGate);
    Report(kServiceRunning, 0);
    {
        std::unique_lock<std::mutex> lock(g_mutex);
        g_stopRequested.wait(lock, [] { return g_stop; });
    }
    Report(kServiceStopPending, 30000);
    WaitForGate(g_stopGate);
    Report(kServiceStopped, 0, g_exitCode);
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string next = i + 1 < argc ? argv[i + 1] : "";
        if (arg == "--journal") {
            g_journal = next, ++i;
        } else if (arg == "--start-gate") {
            g_startGate = next, ++i;
        } else if (arg == "--stop-gate") {
            g_stopGate = next, ++i;
        } else if (arg == "--exit-code") {
            g_exitCode = static_cast<uint32_t>(std::strtoul(next.c_str(), nullptr, 10)), ++i;
        } else if (arg == "--accept-shutdown") {
            g_accepted = kAcceptStop | kAcceptShutdown;
        } else if (arg == "--exit-at-once") {
            return std::atoi(next.c_str());
        }
    }
    uint32_t error = StartServiceCtrlDispatcher({{"KyvSample", ServiceMain}});
    Journal("dispatcher " + std::to_string(error));
    if (error != 0) {
        std::printf("StartServiceCtrlDispatcher failed, error code = %u\n", error);
        return 1;
    }
    return 0;
}
