// A firmware "Df" block (ESC "Df;n;" data ";" XOR CR ".") of 1, 4 and 8 MiB written in one call and its "OK" read,
// through the broker layer (QLSCommLayer, 1024-byte SDK records on the centre's pipe) beside the direct layer
// (PortmemCommLayer) in the same run: MB/s and the peak resident size grown during the send against the
// block's size. The broker runs in this process as in bench_wizard; the emulator and the spooler printer
// live in a private machine root made for the run. Ratios are printed after the table.
#include "InProcessBroker.h"

#include "PortmemCommLayer.h"
#include "QLSCommLayer.h"

#include "RunTable.h"
#include "TempMachineRoot.h"
#include "emulator/EmulatorProcess.h"
#include "platform/Event.h"
#include "platform/Spooler.h"
#include "platform/Text.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kPrinter = "Bench Duvo";
constexpr const char* kOfflinePrinter = "Bench Duvo Offline";
// main also appends this ID to the broker's pipe name, so the registered printer and the pipe must
// share the one constant.
constexpr const char* kPrinterId = "00112233445566778899AABBCCDDEEFF00112233";
constexpr const char* kOfflineId = "FFEEDDCCBBAA99887766554433221100FFEEDDCC";

// Filled by SendBlock under keys such as "QLS/4" and read when main prints. A benchmark left out
// by a filter reads as 0, because operator[] adds the missing entry.
std::map<std::string, long> g_peakKb;

// The field is given with its colon. For "VmRSS:", 6 characters long, substr(7) also drops the
// tab; stol then skips the blanks and stops before " kB". Returns 0 when no line starts with the
// field.
long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stol(line.substr(std::string(field).size() + 1));
        }
    }
    return 0;
}

// The block the firmware pages send for size bytes of data.
std::vector<char> Block(size_t size) {
    std::vector<char> data(size);
    uint8_t checksum = 0;
    for (size_t i = 0; i < size; ++i) {
        // Keeps bits 24 to 31 of the product, so the bytes vary but are the same in every run: i =
        // 0, 1, 2 give 0x00, 0x9E, 0x3C.
        data[i] = static_cast<char>((i * 2654435761u) >> 24);
        checksum ^= static_cast<uint8_t>(data[i]);
    }
    // The literal is split because a hex escape takes every hex digit that follows, and D and f
    // are hex digits. For 1 MiB the header is 12 bytes and the tail 4, which makes a block of
    // 1,048,592 bytes.
    std::string block = "\x1b"
                        "Df;" +
                        std::to_string(size) + ";";
    // The length is passed because the data contains zero bytes, the very first one included.
    block.append(data.data(), size);
    block += ';';
    block += static_cast<char>(checksum);
    block += "\r.";
    return std::vector<char>(block.begin(), block.end());
}

template <typename Layer> void SendBlock(benchmark::State& state, Layer& layer, const char* name) {
    // The benchmark argument counts MiB: 4 << 20 is 4,194,304 bytes.
    const size_t size = static_cast<size_t>(state.range(0)) << 20;
    layer.SetTimeout(120000);
    if (!layer.Open(kPrinter)) {
        state.SkipWithError("open failed");
        return;
    }
    long peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<char> block = Block(size);
        // Writing 5 sets the kernel's peak (VmHWM) back to the present resident size. The
        // temporary stream closes at the end of the statement, so the reset is done before VmRSS
        // is read. The block already exists by then and is mostly left out of the growth; the
        // broker's buffers count, as it runs in this process.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = StatusKb("VmRSS:");
        state.ResumeTiming();
        char reply[512] = {};
        uint32_t count = 0;
        // Comparing 3 characters includes the terminator, so the reply must be exactly "OK" and a
        // longer text starting with it is refused. The zeroed buffer supplies that terminator.
        if (!layer.Write(block.data(), static_cast<uint32_t>(block.size())) ||
            !layer.Read(reply, sizeof reply, &count) || std::strncmp(reply, "OK", 3) != 0) {
            state.SkipWithError("block refused");
            break;
        }
        peak = std::max(peak, StatusKb("VmHWM:") - before);
    }
    layer.Close();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    state.counters["peak_rss_growth_kb"] = static_cast<double>(peak);
    g_peakKb[std::string(name) + "/" + std::to_string(state.range(0))] = peak;
}

void BlockThroughQLSCommLayer(benchmark::State& state) {
    wizard::QLSCommLayer layer(nullptr, "", 1, 0, 0, 0, 0);
    SendBlock(state, layer, "QLS");
}
// UseRealTime bases the throughput on wall time, since CPU time would leave out the waiting for
// the printer. The arguments, the iteration count and the real-time setting all enter the name
// that main rebuilds.
BENCHMARK(BlockThroughQLSCommLayer)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BlockThroughPortmemLayer(benchmark::State& state) {
    wizard::PortmemCommLayer layer(nullptr, nullptr, 0);
    SendBlock(state, layer, "Portmem");
}
BENCHMARK(BlockThroughPortmemLayer)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Declared before the emulator and the broker, so the machine root is removed after both are
    // gone.
    kyvtest::TempMachineRoot root;
    kyvemu::EmulatorProcess emulator;
    if (!emulator.Start()) {
        std::fprintf(stderr, "emulator: %s\n", emulator.LastError().c_str());
        return 1;
    }
    if (!kyvbench::RegisterBenchPrinters(emulator.Address(), {{kPrinter, kPrinterId}, {kOfflinePrinter, kOfflineId}})) {
        std::fprintf(stderr, "spooler refused the printers\n");
        return 1;
    }
    kyvbench::InProcessBroker broker(kPrinter, kPrinterId);
    if (!broker.Start(std::string("\\\\.\\pipe\\ExtCom") + kPrinterId)) {
        std::fprintf(stderr, "%s\n", broker.error().c_str());
        return 1;
    }
    kyvbench::RunAndPrint(argc, argv, [](const kyvbench::RunTable& table) {
        // These sizes must match the Arg values of both benchmarks, or the lookups find no entry.
        for (int mib : {1, 4, 8}) {
            const std::string suffix = "/" + std::to_string(mib) + "/iterations:3/real_time";
            const double qls = table.BytesPerSecond("BlockThroughQLSCommLayer" + suffix) / 1e6;
            const double direct = table.BytesPerSecond("BlockThroughPortmemLayer" + suffix) / 1e6;
            const long qlsPeak = g_peakKb["QLS/" + std::to_string(mib)];
            const long directPeak = g_peakKb["Portmem/" + std::to_string(mib)];
            // Growth is in KiB, so the size is mib * 1024: for 4 MiB, a growth of 8192 KiB prints
            // as 2.00 x size.
            std::printf("%d MiB: broker %.1f MB/s, direct %.1f MB/s (%.2f); peak growth broker %ld KiB (%.2f x size), "
                        "direct %ld KiB (%.2f x size)\n",
                        mib, qls, direct, kyvbench::Ratio(qls, direct), qlsPeak, qlsPeak / (mib * 1024.0), directPeak,
                        directPeak / (mib * 1024.0));
        }
    });
    return 0;
}
