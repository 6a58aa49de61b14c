// The lamination wizard's card loop, 20 cards laminated on the emulator's printer without answer delays and
// without the run's fixed waits (the sleep seam takes them out), through each printer link in the same run:
//   LaminateDirect   the direct layer (portmem)
//   LaminateBroker   the centre service's broker ("QuillonSvc -csl" started for the run)
// The ratio broker / direct is printed after the table.
#include "Factories.h"
#include "IMCommLayer.h"
#include "LaminatorPages.h"
#include "QLComGlobal.h"
#include "WizardContext.h"
#include "WizardSleep.h"

#include "RunTable.h"
#include "TempMachineRoot.h"
#include "process_support/CentreProcess.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

constexpr int kCards = 20;

struct Bench {
    kyvtest::TempMachineRoot root;
    std::unique_ptr<centretest::EmulatedPrinter> printer;
    std::unique_ptr<centretest::CentreService> centre;
    bool brokerReady = false;
};

// The run's machine root, printer and services; stopped and removed by main after the run.
std::unique_ptr<Bench>& TheBenchHolder() {
    static std::unique_ptr<Bench> holder;
    return holder;
}

Bench& TheBench() {
    static Bench* bench = [] {
        TheBenchHolder() = std::make_unique<Bench>();
        Bench* b = TheBenchHolder().get();
        b->printer = std::make_unique<centretest::EmulatedPrinter>("Bench Laminator");
        if (!b->printer->Ok()) {
            std::fprintf(stderr, "emulated printer: %s\n", b->printer->Error().c_str());
            return b;
        }
        // A laminator (raw byte 17, first extension word) outside controlled mode.
        b->printer->Control().SetRawByte(0, 0x08);
        b->printer->Control().SetRawByte(16, 0x80);
        b->printer->Control().SetRawByte(17, 0x08);
        // Laminations end at once: the run measures the wizard and its link, not the laminator's time.
        b->printer->Control().Request("{\"op\":\"set_lamination\",\"ms\":0}", nullptr);
        return b;
    }();
    return *bench;
}

// The centre service, started for the broker's run (after the direct one, which it would disturb).
bool StartCentre() {
    Bench& b = TheBench();
    if (b.centre) {
        return b.brokerReady;
    }
    b.centre = std::make_unique<centretest::CentreService>();
    b.centre->LinkShippedData();
    if (b.centre->Start() && !b.centre->WaitForSupervision(b.printer->Name(), 15000).empty()) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until &&
               wizard::QLComGlobal(nullptr).IsServiceAvailable(QString::fromStdString(b.printer->Name())) != 1) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        b.brokerReady = std::chrono::steady_clock::now() < until;
    }
    return b.brokerReady;
}

// One run of 20 cards on a link of the given type; false when the link could not be opened or a card stopped.
bool Laminate(int commType) {
    Bench& bench = TheBench();
    WizardContext context;
    context.selectPrinter = false;
    context.printerName = QString::fromStdString(bench.printer->Name());
    context.commLayerType = commType;
    context.duvoCount = kCards;
    wizard::Page2K page(nullptr, nullptr, nullptr, &context, 300);
    std::unique_ptr<wizard::IMCommLayer> layer(
        wizard::FactoryCommLayer::Build(nullptr, commType, QString(), 1, 0, 0, 0, 0));
    // The centre holds the printer's session now and then for its own reads: the open is tried again.
    bool open = false;
    for (int i = 0; i < 20 && !(open = layer->Open(context.printerName)); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!open) {
        return false;
    }
    const bool done = page.laminating(layer, context.printerName) == 0;
    if (layer) {
        layer->Close();
    }
    return done;
}

void BM_LaminateDirect(benchmark::State& state) {
    if (!TheBench().printer->Ok()) {
        state.SkipWithError("no emulated printer");
        return;
    }
    for (auto _ : state) {
        if (!Laminate(wizard::kCommLayerPortmem)) {
            state.SkipWithError("the run stopped");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCards);
}
BENCHMARK(BM_LaminateDirect)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LaminateBroker(benchmark::State& state) {
    if (!TheBench().printer->Ok() || !StartCentre()) {
        state.SkipWithError("the centre service did not take the printer");
        return;
    }
    int restarts = 0;
    for (auto _ : state) {
        // A run refused its session by the centre's own reads is started again (counted).
        int attempt = 0;
        while (!Laminate(wizard::kCommLayerCentre)) {
            if (++attempt == 5) {
                state.SkipWithError("the run stopped five times");
                return;
            }
            ++restarts;
        }
    }
    state.counters["restarts"] = restarts;
    state.SetItemsProcessed(state.iterations() * kCards);
}
BENCHMARK(BM_LaminateBroker)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    wizard::SetSleeper([](int) {});
    const int code = kyvbench::RunAndPrint(argc, argv, [](const kyvbench::RunTable& table) {
        const double direct = table.Time("BM_LaminateDirect/iterations:5");
        const double broker = table.Time("BM_LaminateBroker/iterations:5");
        std::printf("20 cards: direct %.1f ms, broker %.1f ms; broker / direct %.2f\n", direct, broker,
                    kyvbench::Ratio(broker, direct));
        std::printf("per card: direct %.2f ms, broker %.2f ms\n", direct / kCards, broker / kCards);
    });
    TheBenchHolder().reset();
    return code;
}
