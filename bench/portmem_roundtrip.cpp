// Command round trips per second to the printer emulator: through portmem (write the command, read the reply
// with its status, exchange lock included) beside a bare TCP request/response loop on one connection, and
// portmem's fresh status reads (on the status connection the handle keeps). The emulator runs on loopback in a
// private machine root for the whole run.
#include "PortmemExchange.h"
#include "portmem.h"

#include "EmulatorBench.h"
#include "TempMachineRoot.h"
#include "emulator/EmulatorProcess.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

kyvemu::EmulatorProcess* g_emulator = nullptr;

const std::string kCommand = std::string("\x1b") + "Echo;benchmark\r";

void PortmemRoundTrip(benchmark::State& state) {
    PortmemExchangeLoop(state, g_emulator->Address(), kCommand);
}
BENCHMARK(PortmemRoundTrip)->UseRealTime();

// The same exchange by hand: send the command, read up to the text's NUL, then the two length bytes and the
// frame they announce.
bool ReadAnswer(int fd) {
    char buffer[1024];
    size_t have = 0;
    size_t need = 0;
    for (;;) {
        const ssize_t n = recv(fd, buffer + have, sizeof buffer - have, 0);
        if (n <= 0) {
            return false;
        }
        have += static_cast<size_t>(n);
        if (need == 0) {
            const void* nul = memchr(buffer, 0, have);
            if (nul == nullptr) {
                continue;
            }
            const size_t text = static_cast<size_t>(static_cast<const char*>(nul) - buffer);
            if (have < text + 3) {
                continue;
            }
            const size_t frame =
                static_cast<unsigned char>(buffer[text + 1]) << 8 | static_cast<unsigned char>(buffer[text + 2]);
            need = text + 3 + frame;
        }
        if (have >= need) {
            return true;
        }
    }
}

void BareTcpRoundTrip(benchmark::State& state) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(g_emulator->Port());
    inet_pton(AF_INET, g_emulator->Host().c_str(), &address.sin_addr);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        state.SkipWithError("connect failed");
        close(fd);
        return;
    }
    for (auto _ : state) {
        if (send(fd, kCommand.data(), kCommand.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(kCommand.size()) ||
            !ReadAnswer(fd)) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    close(fd);
}
BENCHMARK(BareTcpRoundTrip)->UseRealTime();

void PortmemFreshStatus(benchmark::State& state) {
    const TombleHandle handle = OpenTombleEx1(g_emulator->Address().c_str());
    if (handle == 0) {
        state.SkipWithError("OpenTombleEx1 failed");
        return;
    }
    char status[4096];
    for (auto _ : state) {
        uint32_t length = 0;
        if (!ReadStatusExEx(handle, status, sizeof status, &length, 5000, nullptr, 0)) {
            state.SkipWithError("status read failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    CloseTomble(handle);
}
BENCHMARK(PortmemFreshStatus)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return kyvbench::RunAgainstEmulator(argc, argv, &g_emulator);
}
