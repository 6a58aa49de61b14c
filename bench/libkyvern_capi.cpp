// The device access library's C interface against the printer emulator: kyvern_send_command of "Rfv" over
// TCP, over the emulator's USB node and through a stand-in framework service (its own process, reaching the
// printer through portmem), beside portmem's exchange (bench/PortmemExchange.h); a 1 MiB download command
// over USB beside the same over TCP; and one framework-service call (a request the stand-in answers without
// the printer) beside the bare platform-pipe round trip of one record (bench/PipeRecordExchange.h, as in
// bench_pipe_roundtrip); and the listing, beside a queue of the family's driver whose printer takes
// connections and never answers (no printer is asked: it costs what reading the queues costs). Prints the
// ratios after the table. Private machine root for the run.
#include "PipeRecordExchange.h"
#include "PortmemExchange.h"
#include "RunTable.h"

#include "../UpdateStation/LibKyvern/tests/SilentPrinter.h"
#include "KyvService.h"
#include "c-api/kyvern.h"

#include "ChildProcess.h"
#include "EmulatorBench.h"
#include "TempMachineRoot.h"
#include "emulator/EmulatorProcess.h"

#include "platform/Devices.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

kyvemu::EmulatorProcess* g_emulator = nullptr;
constexpr size_t kImageSize = size_t(1) << 20;
const char kUsbPath[] = "\\\\?\\USB#VID_0F1A&PID_0002#KV1#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";

std::u16string QueueOf(int64_t kind) {
    return kind == 1 ? u"Bench USB" : u"Bench Net";
}

kyvern_context* Open(benchmark::State& state) {
    const std::u16string queue = QueueOf(state.range(0));
    kyvern_context* ctx = kyvern_open(reinterpret_cast<const kyvern_char16*>(queue.c_str()), state.range(0) == 2);
    if (ctx == nullptr) {
        state.SkipWithError("kyvern_open failed");
    }
    return ctx;
}

// range(0): 0 TCP, 1 USB node, 2 framework service.
void CApiRfv(benchmark::State& state) {
    kyvern_context* ctx = Open(state);
    if (ctx == nullptr) {
        return;
    }
    char reply[64];
    for (auto _ : state) {
        if (kyvern_send_command(ctx, reinterpret_cast<const uint8_t*>("Rfv"), 3, reply, sizeof reply) <= 0) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    kyvern_close(ctx);
}
BENCHMARK(CApiRfv)->Arg(0)->Arg(1)->Arg(2)->UseRealTime();

void PortmemRoundTrip(benchmark::State& state) {
    PortmemExchangeLoop(state, g_emulator->Address(), std::string("\x1b") + "Rfv\r");
}
BENCHMARK(PortmemRoundTrip)->UseRealTime();

// range(0): 0 TCP, 1 USB node.
void CApiDownload(benchmark::State& state) {
    kyvern_context* ctx = Open(state);
    if (ctx == nullptr) {
        return;
    }
    const std::vector<uint8_t> command = kyvbench::DownloadCommand(kImageSize);
    char reply[16];
    for (auto _ : state) {
        if (kyvern_send_command(ctx, command.data(), static_cast<int>(command.size()), reply, sizeof reply) != 2) {
            state.SkipWithError("download refused");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kImageSize));
    kyvern_close(ctx);
}
BENCHMARK(CApiDownload)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void ServiceCall(benchmark::State& state) {
    std::string text;
    for (auto _ : state) {
        // Not a method of the stand-in: answered at once with its error, a whole exchange on the pipe.
        if (kyvern::KyvService::instance().callText(&text, "BENCH.Ping", "s", {{"device", "Bench Net"}}, 5000) !=
            1001) {
            state.SkipWithError("service call failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ServiceCall)->UseRealTime();

void CApiGetDevices(benchmark::State& state) {
    for (auto _ : state) {
        kyvern_device_record* devices = nullptr;
        const int count = kyvern_get_devices(&devices, 0);
        kyvern_free_devices(devices);
        if (count != 3) {
            state.SkipWithError("listing incomplete");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CApiGetDevices)->UseRealTime()->Unit(benchmark::kMillisecond);

void PipeRecordRoundTrip(benchmark::State& state) {
    PipeRecordRoundTripLoop(state, "\\\\.\\pipe\\KyvBenchCapiPipe");
}
BENCHMARK(PipeRecordRoundTrip)->UseRealTime();

void PrintRatios(const kyvbench::RunTable& runs) {
    const double portmem = runs.Time("PortmemRoundTrip/real_time");
    const double pipe = runs.Time("PipeRecordRoundTrip/real_time");
    std::printf("\nRatios (real time per call)\n");
    std::printf("%-40s %15s %10s\n", "run", "time", "ratio");
    const struct {
        const char* label;
        const char* run;
        double reference;
        const char* unit;
    } rows[] = {
        {"Rfv over TCP / portmem exchange", "CApiRfv/0/real_time", portmem, "ns"},
        {"Rfv over USB node / portmem exchange", "CApiRfv/1/real_time", portmem, "ns"},
        {"Rfv through service / portmem exchange", "CApiRfv/2/real_time", portmem, "ns"},
        {"1 MiB download USB / TCP", "CApiDownload/1/real_time", runs.Time("CApiDownload/0/real_time"), "ms"},
        {"service call / pipe record round trip", "ServiceCall/real_time", pipe, "ns"},
    };
    for (const auto& row : rows) {
        const double time = runs.Time(row.run);
        std::printf("%-40s %12.1f %s %10.2f\n", row.label, time, row.unit, kyvbench::Ratio(time, row.reference));
    }
    std::printf("%-40s %12.3f ms\n", "listing, one printer silent", runs.Time("CApiGetDevices/real_time"));
}

bool Spool(const std::vector<std::string>& args) {
    return kyvtest::RunProgram(kyvtest::BinDir() + "/kyvspool", args, 20000) == 0;
}

} // namespace

int main(int argc, char** argv) {
    kyvtest::TempMachineRoot root;
    kyvemu::EmulatorProcessOptions options;
    // The library reaches TCP printers at port 9100: a loopback address of this run's own.
    const unsigned pid = static_cast<unsigned>(::getpid());
    const std::string host = "127.250." + std::to_string((pid >> 8) & 0xFF) + "." + std::to_string(1 + pid % 254);
    options.listen = host + ":9100";
    const std::string node = root.Path() + "/usb-node";
    options.extraArgs = {"--usb-node", node};
    kyvemu::EmulatorProcess emulator(options);
    if (!emulator.Start()) {
        std::fprintf(stderr, "emulator: %s\n", emulator.LastError().c_str());
        return 1;
    }
    g_emulator = &emulator;
    platform::devices::DeviceRecord device;
    device.instanceId = "USB\\VID_0F1A&PID_0002\\KV1";
    device.present = true;
    const kyvtest::SilentPrinter silent;
    if (!silent.Listening() || !Spool({"driver", "add", "Kyvern Oravin", "--manufacturer", "Kyvern"}) ||
        !Spool({"driver", "add", "Kyvern Duvo Card Printer", "--manufacturer", "Kyvern"}) ||
        !Spool({"port", "add", "IP_SILENT", "--monitor", "TCPMON.DLL", "--address", silent.Address()}) ||
        !Spool({"printer", "add", "Bench Silent", "--driver", "Kyvern Duvo Card Printer", "--port", "IP_SILENT"}) ||
        !Spool({"port", "add", "IP_BENCH", "--monitor", "TCPMON.DLL", "--address", host}) ||
        !Spool({"port", "add", "USB001", "--monitor", "USB", "--address", device.instanceId}) ||
        !Spool({"printer", "add", "Bench Net", "--driver", "Kyvern Oravin", "--port", "IP_BENCH"}) ||
        !Spool({"printer", "add", "Bench USB", "--driver", "Kyvern Oravin", "--port", "USB001"}) ||
        platform::devices::SetDevice(device) != 0 ||
        platform::devices::SetUsbInterface({kUsbPath, device.instanceId, "7&KV1&0", "usbprint",
                                            "USBPRINT\\KyvernOravin\\7&KV1&0&USB001", "Kyvern Oravin", node, 0x18}) !=
            0) {
        std::fprintf(stderr, "cannot set up the queues\n");
        return 1;
    }
    const std::string ready = root.Path() + "/service.ready";
    kyvtest::ChildProcess service(kyvtest::TestsDir() + "/kyv_service_standin", {ready});
    struct stat info {};
    for (int i = 0; i < 250 && ::stat(ready.c_str(), &info) != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kyvbench::RunAndPrint(argc, argv, PrintRatios);
    service.Kill(SIGTERM);
    int code = 0;
    service.Wait(5000, &code);
    return 0;
}
