// The smart-card test wizard against pcscd with the vpcd driver and the emulator's virtual cards:
//   Mode2Run        the ten-card run (moves, reader checks, ejects) with its fixed waits, beside its fixed-wait
//                   floor of 10 x (500 + 150 + 1500) ms
//   PcscPassLoad    one card pass of the PC/SC access (library loaded, entries resolved, context, reader list,
//                   connection, release), without the 150 ms pause
//   BareClientPass  the same calls of a bare libpcsclite client that loaded the library once
// Ratios are printed after the table. Needs root and the pcscd and vsmartcard-vpcd packages.
#include "SpoolerPrinter.h"
#include "IMCommLayer.h"
#include "Factories.h"
#include "PCSCDuvo.h"
#include "SmartDuvoPages.h"
#include "VirtualCard.h"
#include "WizardContext.h"
#include "WizardSleep.h"

#include "../genericwizard/WizSmartDuvoTest/tests/PcscStack.h"
#include "RunTable.h"

#include <emulator/EmulatorControl.h>
#include <emulator/EmulatorProcess.h>
#include <platform/Spooler.h>

#include <QApplication>

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <winscard.h>

#include <cstdio>
#include <memory>

namespace {

// Comes to 21,500 ms: 500 + 150 + 1500 is 2,150 ms for one card, times ten cards.
constexpr double kMode2FloorMs = 10 * (500 + 150 + 1500);
constexpr const char* kReader = "Virtual PCD 00 00";

// Members are destroyed in reverse order, so the control connection goes before the emulator, the
// emulator before the PC/SC stack, and the machine root last. Keep this order when adding a member
// that uses an earlier one.
struct Bench {
    kyvtest::TempMachineRoot root;
    PcscStack pcsc;
    std::unique_ptr<kyvemu::EmulatorProcess> emulator;
    kyvemu::EmulatorControl control;
    std::string error;
};

// The run's machine root, printer and services; stopped and removed by main after the run.
std::unique_ptr<Bench>& TheBenchHolder() {
    // Empty until TheBench first runs, so main's reset does nothing when the chosen filter ran no
    // benchmark.
    static std::unique_ptr<Bench> holder;
    return holder;
}

Bench& TheBench() {
    // The lambda runs once, on the first call. A setup that failed is not tried again: its text
    // stays in error, and each benchmark tests that text first and skips itself. The pointer does
    // not own the Bench, so TheBench must not be called after main has reset the holder.
    static Bench* bench = [] {
        TheBenchHolder() = std::make_unique<Bench>();
        Bench* b = TheBenchHolder().get();
        b->error = PcscStack::SkipReason();
        if (!b->error.empty()) {
            return b;
        }
        if (!b->pcsc.Start()) {
            b->error = "pcscd did not start";
            return b;
        }
        kyvemu::EmulatorProcessOptions options;
        // The port is that of the PC/SC stack, so pcscd is brought up before the emulator's
        // arguments are built.
        options.extraArgs = {"--card-station", "0=127.0.0.1:" + std::to_string(b->pcsc.Port())};
        b->emulator = std::make_unique<kyvemu::EmulatorProcess>(options);
        // The control path is asked for only once the emulator has started, as || stops at the
        // first failure.
        if (!b->emulator->Start() || !b->control.Connect(b->emulator->ControlPath())) {
            b->error = "the emulator did not start";
            return b;
        }
        b->control.SetFlag("card_inside", true);
        // The name has to equal the printerName that BM_Mode2Run puts in its context. The address
        // is that of the emulator started above.
        kyvtest::AddTcpPrinter("Bench Duvo", b->emulator->Address());
        return b;
    }();
    return *bench;
}

void BM_Mode2Run(benchmark::State& state) {
    if (!TheBench().error.empty()) {
        state.SkipWithError(TheBench().error.c_str());
        return;
    }
    // Set here explicitly because BM_PcscPassLoad puts in a sleeper that does not wait, and the
    // setting is not tied to one benchmark.
    wizard::SetSleeper({}); // the run's own waits
    for (auto _ : state) {
        WizardContext context;
        context.selectPrinter = false;
        context.printerName = "Bench Duvo";
        context.readerName = kReader;
        context.testMode = 2;
        wizard::Page4K page(nullptr, nullptr, nullptr, &context);
        std::unique_ptr<wizard::IMCommLayer> layer(
            wizard::FactoryCommLayer::Build(nullptr, wizard::kCommLayerPortmem, QString(), 1, 0, 0, 0, 0));
        // A true result from testSomeCards is not enough: passCount must also have reached 10, so
        // a run with fewer passes is not timed as a full one.
        if (!layer->Open(context.printerName) || !page.testSomeCards(layer, 10) || context.passCount != 10) {
            state.SkipWithError("the run failed");
            return;
        }
        layer->Close();
    }
}
// Iterations(1) becomes part of the reported name, and main looks up "BM_Mode2Run/iterations:1";
// change both together. The unit matters as well, since main sets the time against a floor in
// milliseconds.
BENCHMARK(BM_Mode2Run)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PcscPassLoad(benchmark::State& state) {
    if (!TheBench().error.empty()) {
        state.SkipWithError(TheBench().error.c_str());
        return;
    }
    kyvemu::VirtualCard card;
    // Inserting the card and waiting for pcscd to ask for its ATR happen before the loop, so card
    // detection is not part of the measured pass.
    if (!card.Insert("127.0.0.1", TheBench().pcsc.Port(), true) || !card.WaitAtrRequested(10000)) {
        state.SkipWithError("the card was not taken");
        return;
    }
    wizard::SetSleeper([](int) {}); // without the 150 ms pause after the connection
    for (auto _ : state) {
        // Made and destroyed in each iteration, so the work of its constructor and destructor is
        // timed with the two calls.
        wizard::PCSCDuvo pcsc;
        if (!pcsc.Initialize() || !pcsc.Connect(kReader)) {
            state.SkipWithError("the pass failed");
            return;
        }
    }
    wizard::SetSleeper({});
}
// Without a fixed iteration count the name has no suffix, and main looks it up as it stands. The
// unit has to stay the same as for BM_BareClientPass, or their ratio means nothing.
BENCHMARK(BM_PcscPassLoad)->Unit(benchmark::kMicrosecond);

void BM_BareClientPass(benchmark::State& state) {
    if (!TheBench().error.empty()) {
        state.SkipWithError(TheBench().error.c_str());
        return;
    }
    kyvemu::VirtualCard card;
    if (!card.Insert("127.0.0.1", TheBench().pcsc.Port(), true) || !card.WaitAtrRequested(10000)) {
        state.SkipWithError("the card was not taken");
        return;
    }
    // Loaded once outside the loop, which leaves the cost of loading and resolving out of this
    // pass.
    void* library = ::dlopen("libpcsclite.so.1", RTLD_NOW);
    // decltype takes each function's signature from winscard.h without calling it, so the pointers
    // follow the header's prototypes.
    auto establish = reinterpret_cast<decltype(&SCardEstablishContext)>(::dlsym(library, "SCardEstablishContext"));
    auto release = reinterpret_cast<decltype(&SCardReleaseContext)>(::dlsym(library, "SCardReleaseContext"));
    auto list = reinterpret_cast<decltype(&SCardListReaders)>(::dlsym(library, "SCardListReaders"));
    auto connect = reinterpret_cast<decltype(&SCardConnect)>(::dlsym(library, "SCardConnect"));
    auto disconnect = reinterpret_cast<decltype(&SCardDisconnect)>(::dlsym(library, "SCardDisconnect"));
    auto freeMemory = reinterpret_cast<decltype(&SCardFreeMemory)>(::dlsym(library, "SCardFreeMemory"));
    for (auto _ : state) {
        SCARDCONTEXT context = 0;
        char* names = nullptr;
        // With this length the library allocates the reader list itself and writes its address
        // through the second-last argument. That is why the address of names is passed, cast to
        // char*, and why the list has to go back through SCardFreeMemory.
        DWORD length = SCARD_AUTOALLOCATE;
        SCARDHANDLE handle = 0;
        DWORD protocol = 0;
        if (establish(SCARD_SCOPE_USER, nullptr, nullptr, &context) != SCARD_S_SUCCESS ||
            list(context, nullptr, reinterpret_cast<char*>(&names), &length) != SCARD_S_SUCCESS ||
            connect(context, kReader, SCARD_SHARE_SHARED, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &handle, &protocol) !=
                SCARD_S_SUCCESS) {
            state.SkipWithError("the pass failed");
            break;
        }
        // The list and the card handle belong to the context, so the context is released last.
        // SCARD_LEAVE_CARD closes the connection without resetting the card, and the next pass
        // finds it as it was.
        freeMemory(context, names);
        disconnect(handle, SCARD_LEAVE_CARD);
        release(context);
    }
    ::dlclose(library);
}
BENCHMARK(BM_BareClientPass)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Has to precede the QApplication, which chooses its platform plugin while it is constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int code = kyvbench::RunAndPrint(argc, argv, [](const kyvbench::RunTable& table) {
        const double run = table.Time("BM_Mode2Run/iterations:1");
        std::printf("mode-2 run %.0f ms, fixed-wait floor %.0f ms; run / floor %.3f\n", run, kMode2FloorMs,
                    kyvbench::Ratio(run, kMode2FloorMs));
        const double pass = table.Time("BM_PcscPassLoad");
        const double bare = table.Time("BM_BareClientPass");
        std::printf("PC/SC pass %.0f us, bare client %.0f us; pass / bare %.2f\n", pass, bare,
                    kyvbench::Ratio(pass, bare));
    });
    // Stops the services while app still exists. Left to the static holder, this would happen only
    // after main had returned.
    TheBenchHolder().reset();
    return code;
}
