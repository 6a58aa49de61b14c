// Test helper: one more program talking to the same printer. Opens a link with OpenTombleEx1 and sends count
// "Echo;<tag>-<i>" commands, each followed by ReadWithStatus; every reply must be its own command's text with
// a valid status. Exit code 0 when all were, 1 on the first that was not (reason on standard error), 2 usage.
// Usage: portmem_echo_client <address> <tag> <count>
#include "portmem.h"

#include "printerstatus/StatusBuffer.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: portmem_echo_client <address> <tag> <count>\n");
        return 2;
    }
    const std::string tag = argv[2];
    const int count = std::atoi(argv[3]);
    const TombleHandle handle = OpenTombleEx1(argv[1]);
    if (handle == 0) {
        std::fprintf(stderr, "open %s failed: %u\n", argv[1], GetTombleLastError());
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        const std::string text = tag + "-" + std::to_string(i);
        const std::string command = std::string("\x1b") + "Echo;" + text + "\r";
        if (!WriteTombleExEx(handle, command.data(), static_cast<uint32_t>(command.size()), 10000, nullptr, 0)) {
            std::fprintf(stderr, "write %d failed: %u\n", i, GetTombleLastError());
            return 1;
        }
        char reply[512] = {};
        char status[4096] = {};
        uint32_t replyLength = 0;
        uint32_t statusLength = 0;
        if (!ReadWithStatus(handle, reply, sizeof reply, &replyLength, status, sizeof status, &statusLength, 10000,
                            nullptr, 0)) {
            std::fprintf(stderr, "read %d failed: %u\n", i, GetTombleLastError());
            return 1;
        }
        const printerstatus::StatusParse parse =
            printerstatus::ParseStatusBuffer(reinterpret_cast<const uint8_t*>(status), statusLength);
        if (text != reply || !parse.valid) {
            std::fprintf(stderr, "reply %d: \"%s\" (valid %d), expected \"%s\"\n", i, reply, parse.valid, text.c_str());
            return 1;
        }
    }
    CloseTomble(handle);
    return 0;
}
