// The device access library's TCP path to the printer emulator: "Rfv" round trips per second through
// kyvio::KyvConnection (a connection per exchange, a status read when the last is 250 ms old, the 50 ms pause
// before the reply is read) beside portmem's exchange and a bare connect, send, half-close, receive loop (the
// transport's own cost without the pause); and a 16 MiB download command's MB/s beside a bare loopback write
// of the same bytes. The emulator runs on loopback in a private machine root for the whole run.
#include "PortmemExchange.h"

#include "KyvConnection.h"
#include "private/KyvIpConnectionIo.h"

#include "EmulatorBench.h"
#include "TempMachineRoot.h"
#include "emulator/EmulatorProcess.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

kyvemu::EmulatorProcess* g_emulator = nullptr;

constexpr size_t kImageSize = size_t(16) << 20;

std::string Uri() {
    return "socket://" + g_emulator->Address();
}

std::unique_ptr<kyvio::KyvConnection> Connect() {
    auto connection = std::make_unique<kyvio::KyvConnection>(std::make_unique<kyvio::KyvIpConnectionIo>(Uri()));
    connection->io()->open();
    return connection;
}

void LibraryRoundTrip(benchmark::State& state) {
    auto connection = Connect();
    char reply[64];
    for (auto _ : state) {
        if (connection->sendCommand("Rfv", reply, sizeof reply, 5000) <= 0) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LibraryRoundTrip)->UseRealTime();

void PortmemRoundTrip(benchmark::State& state) {
    PortmemExchangeLoop(state, g_emulator->Address(), std::string("\x1b") + "Rfv\r");
}
BENCHMARK(PortmemRoundTrip)->UseRealTime();

int ConnectBare() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(g_emulator->Port());
    inet_pton(AF_INET, g_emulator->Host().c_str(), &address.sin_addr);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends bytes, half-closes and reads until the printer closes; false on any failure.
bool BareExchange(const void* bytes, size_t size) {
    const int fd = ConnectBare();
    if (fd < 0) {
        return false;
    }
    const char* at = static_cast<const char*>(bytes);
    size_t left = size;
    while (left > 0) {
        const ssize_t n = send(fd, at, left, MSG_NOSIGNAL);
        if (n <= 0) {
            close(fd);
            return false;
        }
        at += n;
        left -= static_cast<size_t>(n);
    }
    shutdown(fd, SHUT_WR);
    char buffer[1024];
    ssize_t got = 0;
    size_t total = 0;
    while ((got = recv(fd, buffer, sizeof buffer, 0)) > 0) {
        total += static_cast<size_t>(got);
    }
    close(fd);
    return total > 0;
}

void BareHalfCloseRoundTrip(benchmark::State& state) {
    const std::string command = std::string("\x1b") + "Rfv\r" + std::string(1, '\0');
    for (auto _ : state) {
        if (!BareExchange(command.data(), command.size())) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BareHalfCloseRoundTrip)->UseRealTime();

void LibraryDownload(benchmark::State& state) {
    auto connection = Connect();
    const std::vector<uint8_t> command = kyvbench::DownloadCommand(kImageSize);
    char reply[16];
    for (auto _ : state) {
        if (connection->sendCommand(command.data(), static_cast<int>(command.size()), reply, sizeof reply, 30000) !=
            2) {
            state.SkipWithError("download refused");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kImageSize));
}
BENCHMARK(LibraryDownload)->UseRealTime()->Unit(benchmark::kMillisecond);

void BareDownload(benchmark::State& state) {
    std::vector<uint8_t> framed = kyvbench::DownloadCommand(kImageSize);
    framed.insert(framed.begin(), 0x1B);
    framed.push_back(0x0D);
    for (auto _ : state) {
        if (!BareExchange(framed.data(), framed.size())) {
            state.SkipWithError("download failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kImageSize));
}
BENCHMARK(BareDownload)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return kyvbench::RunAgainstEmulator(argc, argv, &g_emulator);
}
