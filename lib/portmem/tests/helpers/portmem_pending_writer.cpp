// Test helper: a link of another process whose command waits for its reply. Opens a link with OpenTombleEx1,
// writes "Echo;<tag>", writes "written" and a line end to standard output, and keeps its exchange (a call on the
// handle every 200 ms, within the exchange hold bound) until the file <go> exists; then reads the reply with
// status. Exit code 0 when the reply is its command's text with a valid status, 1 otherwise (reason on standard
// error), 2 usage.
// Usage: portmem_pending_writer <address> <tag> <go>
#include "portmem.h"

#include "printerstatus/StatusBuffer.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: portmem_pending_writer <address> <tag> <go>\n");
        return 2;
    }
    const std::string tag = argv[2];
    const TombleHandle handle = OpenTombleEx1(argv[1]);
    if (handle == 0) {
        std::fprintf(stderr, "open %s failed: %u\n", argv[1], GetTombleLastError());
        return 1;
    }
    const std::string command = std::string("\x1b") + "Echo;" + tag + "\r";
    if (!WriteTombleExEx(handle, command.data(), static_cast<uint32_t>(command.size()), 10000, nullptr, 0)) {
        std::fprintf(stderr, "write failed: %u\n", GetTombleLastError());
        return 1;
    }
    std::printf("written\n");
    std::fflush(stdout);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::access(argv[3], F_OK) != 0) {
        if (std::chrono::steady_clock::now() > end) {
            std::fprintf(stderr, "no go within 60 s\n");
            return 1;
        }
        // A call on the handle keeps its exchange; a zero count sends nothing.
        WriteTombleExEx(handle, "", 0, 1000, nullptr, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    char reply[512] = {};
    char status[4096] = {};
    uint32_t replyLength = 0;
    uint32_t statusLength = 0;
    if (!ReadWithStatus(handle, reply, sizeof reply, &replyLength, status, sizeof status, &statusLength, 10000, nullptr,
                        0)) {
        std::fprintf(stderr, "read failed: %u\n", GetTombleLastError());
        return 1;
    }
    const printerstatus::StatusParse parse =
        printerstatus::ParseStatusBuffer(reinterpret_cast<const uint8_t*>(status), statusLength);
    if (tag != reply || !parse.valid) {
        std::fprintf(stderr, "reply \"%s\" (valid %d), expected \"%s\"\n", reply, parse.valid, tag.c_str());
        return 1;
    }
    CloseTomble(handle);
    return 0;
}
