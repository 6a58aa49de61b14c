// The service plug-in's printer connections against the printer emulator, with the centre service running
// in the console, beside the same traffic straight through portmem:
//   QuillonCommandRoundTrip   "quillon": an "Echo" command written and its reply read through the centre's
//                             broker pipe (two requests, each on its own connection) in an open session
//   KyvSdkCommandRoundTrip    "kyvsdk": the same command through the device manager library, session claimed
//   PortmemCommandRoundTrip   the same command and its reply on one portmem link
//   QuillonWrite1MiB          1 MiB written through the broker (chunks of 1024) and a short reply read
//   KyvSdkWrite1MiB           the same through the device manager library
// The ratios of interest: Quillon/KyvSdk and KyvSdk/Portmem for the round trip, and the MB/s of the two 1 MiB
// paths. Each run makes its own machine root, emulated printer and centre service.
#include "IDeviceCommunicationManager.h"
#include "PortmemExchange.h"
#include "TempMachineRoot.h"
#include "process_support/CentreProcess.h"

#include "platform/MachineRoot.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kEcho = "\x1b"
                          "Echo;benchmark\r";
constexpr size_t kBulkBytes = 1 << 20;
centretest::EmulatedPrinter* g_printer = nullptr;

std::u16string PrinterName() {
    return std::u16string(u"Bench Properties Duvo");
}

// Bytes outside any command (the printer skips them without an answer), then a short command whose answer
// ends the exchange: 1 MiB in all.
std::string BulkCommand() {
    const std::string tail = "\x1b"
                             "Echo;done\r";
    return std::string(kBulkBytes - tail.size(), 'x') + tail;
}

void CommandLoop(benchmark::State& state, const char16_t* key, const std::string& command, size_t capacity) {
    std::unique_ptr<coreservices::IDeviceCommunicationManager> connection(
        coreservices::CreateDeviceCommunicationManager(nullptr, key));
    connection->Initialize();
    bool opened = false;
    for (int attempt = 0; attempt < 100 && !opened; ++attempt) {
        opened = connection->Open(PrinterName().c_str(), nullptr, 1);
        if (!opened) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    if (!opened) {
        state.SkipWithError("Open failed");
        return;
    }
    std::vector<char> answer(capacity);
    for (auto _ : state) {
        int length = 0;
        if (!connection->SendCommand(command.data(), static_cast<int>(command.size()), answer.data(),
                                     static_cast<int>(answer.size()), &length)) {
            state.SkipWithError("SendCommand failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * command.size()));
    connection->Close();
}

void QuillonCommandRoundTrip(benchmark::State& state) {
    CommandLoop(state, u"quillon", kEcho, 1024);
}
void KyvSdkCommandRoundTrip(benchmark::State& state) {
    CommandLoop(state, u"kyvsdk", kEcho, 1024);
}
void PortmemCommandRoundTrip(benchmark::State& state) {
    PortmemExchangeLoop(state, g_printer->Address(), kEcho);
}
void QuillonWrite1MiB(benchmark::State& state) {
    CommandLoop(state, u"quillon", BulkCommand(), 1024);
}
void KyvSdkWrite1MiB(benchmark::State& state) {
    CommandLoop(state, u"kyvsdk", BulkCommand(), 1024);
}

} // namespace

BENCHMARK(QuillonCommandRoundTrip)->UseRealTime();
BENCHMARK(KyvSdkCommandRoundTrip)->UseRealTime();
BENCHMARK(PortmemCommandRoundTrip)->UseRealTime();
BENCHMARK(QuillonWrite1MiB)->UseRealTime()->Iterations(5);
BENCHMARK(KyvSdkWrite1MiB)->UseRealTime()->Iterations(5);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    kyvtest::TempMachineRoot root;
    if (!platform::PrepareMachineRoot()) {
        std::fprintf(stderr, "machine root cannot be prepared\n");
        return 1;
    }
    centretest::EmulatedPrinter printer("Bench Properties Duvo");
    if (!printer.Ok()) {
        std::fprintf(stderr, "printer: %s\n", printer.Error().c_str());
        return 1;
    }
    g_printer = &printer;
    centretest::CentreService centre;
    if (!centre.Start() || centre.WaitForSupervision(printer.Name(), 30000).empty()) {
        std::fprintf(stderr, "the centre service does not supervise the printer\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    centre.Stop();
    return 0;
}
