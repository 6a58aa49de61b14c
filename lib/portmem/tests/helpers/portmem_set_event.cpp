// Test helper: a stop event signalled from another process. Waits (at most 10 s) for the named event go,
// waits delayMs more so that the test's call is under way, then sets the named event stop.
// Exit code 0 when stop was set, 1 otherwise, 2 usage.
// Usage: portmem_set_event <go event> <stop event> <delayMs>
#include "platform/Event.h"
#include "platform/WinError.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: portmem_set_event <go event> <stop event> <delayMs>\n");
        return 2;
    }
    auto go = platform::Event::Open(argv[1]);
    auto stop = platform::Event::Open(argv[2]);
    if (!go || !stop) {
        std::fprintf(stderr, "events not found\n");
        return 1;
    }
    if (platform::WaitForOne(go.get(), 10000) != platform::kWaitObject0) {
        std::fprintf(stderr, "go never came\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[3])));
    return stop->Set() ? 0 : 1;
}
