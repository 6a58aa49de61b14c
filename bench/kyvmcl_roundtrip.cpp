// Status reads and command round trips per second of the device manager library against the printer emulator,
// beside portmem alone on the same printer. The library spaces its status reads at least 50 ms apart (also
// after the status of a command's reply) and reads the status twice for a status call and once before every
// command, so its rates are bounded by that spacing, not by the link. The emulator runs on loopback in a
// private machine root, known to the spooler as one printer.
#include "KyvMcl.h"
#include "PortmemExchange.h"
#include "portmem.h"

#include "EmulatorBench.h"
#include "TempMachineRoot.h"
#include "emulator/EmulatorProcess.h"

#include "platform/MachineRoot.h"
#include "platform/Spooler.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr const char kPrinter[] = "Bench Printer";
constexpr const char16_t kPrinterW[] = u"Bench Printer";
const std::string kCommand = "\x1b"
                             "Echo;benchmark\r";

// A device on the bench printer, claimed when asked; closed (released first) at the end.
class Device {
public:
    explicit Device(bool claim) : handle_(KyvMcl_DeviceManager_OpenDevice(kPrinterW)) {
        ok_ = KyvMcl_DeviceManager_GetLastError(handle_) == 0 && (!claim || KyvMcl_DeviceManager_ClaimDevice(handle_));
    }
    ~Device() {
        KyvMcl_DeviceManager_ReleaseDevice(handle_);
        KyvMcl_DeviceManager_CloseDevice(handle_);
    }
    bool ok() const { return ok_; }
    KyvMclDeviceHandle handle() const { return handle_; }

private:
    KyvMclDeviceHandle handle_;
    bool ok_ = false;
};

void KyvMclRawStatus(benchmark::State& state) {
    Device device(false);
    if (!device.ok()) {
        state.SkipWithError("open failed");
        return;
    }
    unsigned char raw[32];
    for (auto _ : state) {
        if (!KyvMcl_DeviceStatus_GetRawPrinterStatus(device.handle(), raw, sizeof raw)) {
            state.SkipWithError("status read failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(KyvMclRawStatus)->UseRealTime()->MinTime(2.0);

void KyvMclDecodedStatus(benchmark::State& state) {
    Device device(true);
    if (!device.ok()) {
        state.SkipWithError("open or claim failed");
        return;
    }
    for (auto _ : state) {
        if (KyvMcl_DeviceStatus_IsCoverOpened(device.handle()) == 2) {
            state.SkipWithError("status read failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(KyvMclDecodedStatus)->UseRealTime()->MinTime(2.0);

void KyvMclCommandRoundTrip(benchmark::State& state) {
    Device device(true);
    if (!device.ok()) {
        state.SkipWithError("open or claim failed");
        return;
    }
    char answer[512];
    for (auto _ : state) {
        int length = 0;
        if (!KyvMcl_DeviceManager_SendCommand(device.handle(), kCommand.data(), static_cast<int>(kCommand.size()),
                                              answer, sizeof answer, &length, 5000)) {
            state.SkipWithError("command failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(KyvMclCommandRoundTrip)->UseRealTime()->MinTime(2.0);

void PortmemCommandRoundTrip(benchmark::State& state) {
    const TombleHandle handle = OpenTomble(kPrinter);
    if (handle == 0) {
        state.SkipWithError("OpenTomble failed");
        return;
    }
    PortmemExchangeLoopOn(state, handle, kCommand);
    CloseTomble(handle);
}
BENCHMARK(PortmemCommandRoundTrip)->UseRealTime();

void PortmemStatusRead(benchmark::State& state) {
    const TombleHandle handle = OpenTomble(kPrinter);
    if (handle == 0) {
        state.SkipWithError("OpenTomble failed");
        return;
    }
    char status[4096];
    for (auto _ : state) {
        uint32_t length = 0;
        if (!ReadStatusExEx(handle, status, sizeof status, &length, 3000, nullptr, 0)) {
            state.SkipWithError("status read failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    CloseTomble(handle);
}
BENCHMARK(PortmemStatusRead)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    kyvtest::TempMachineRoot root;
    if (!platform::PrepareMachineRoot()) {
        std::fprintf(stderr, "machine root cannot be prepared\n");
        return 1;
    }
    kyvemu::EmulatorProcess emulator;
    if (!emulator.Start()) {
        std::fprintf(stderr, "emulator: %s\n", emulator.LastError().c_str());
        return 1;
    }
    if (!kyvbench::AddTcpPrinter(kPrinter, emulator.Address())) {
        std::fprintf(stderr, "the bench printer cannot be added to the spooler\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
