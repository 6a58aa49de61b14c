// The advanced-cleaning wizard, each beside a bare baseline in the same run:
//   WizardFirstPage          the frame built from the sample model set and its first page (printer
//                            selection) shown and painted
//   BareWebViewShown         a bare Qt window with a QWebView loading one local page, shown and painted
//   RfvThroughQLSCommLayer   one "Rfv" command written and its reply read through the broker layer in an open
//                            session (two SDK-flow requests, each on its own connection)
//   RfvThroughPortmemLayer   the same exchange through the direct layer on its open link
//   (bench_sdk_flow runs the raw SDK-flow round trips against the same broker for comparison)
//   ServiceAvailableNoCentre the stall of IsServiceAvailable for a printer whose centre is not running
// The broker runs in this process as in bench_sdk_flow (real pipe listener, flows, session manager, status
// reader); the emulator and the spooler printers live in a private machine root made for the run.
#include "InProcessBroker.h"

#include "MainWizardFrameUI.h"
#include "PortmemCommLayer.h"
#include "QLComGlobal.h"
#include "QLSCommLayer.h"
#include "WizardUtils.h"

#include "TempMachineRoot.h"
#include "emulator/EmulatorProcess.h"
#include "platform/Event.h"
#include "platform/Spooler.h"
#include "platform/Text.h"
#include "centrepipes/PipeNames.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QWebView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr const char* kPrinter = "Bench Duvo";
constexpr const char* kOfflinePrinter = "Bench Duvo Offline";
constexpr const char* kPrinterId = "00112233445566778899AABBCCDDEEFF00112233";
constexpr const char* kOfflineId = "FFEEDDCCBBAA99887766554433221100FFEEDDCC";
const std::string kRfv = "\x1bRfv\r";

// Runs the event loop until done() holds, at most timeoutMs.
template <typename Done> bool ProcessUntil(Done done, int timeoutMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

bool Exchange(wizard::IMCommLayer& layer) {
    char reply[512] = {};
    uint32_t count = 0;
    return layer.Write(kRfv.data(), static_cast<uint32_t>(kRfv.size())) && layer.Read(reply, sizeof reply, &count) &&
           count > 0;
}

void WizardFirstPage(benchmark::State& state) {
    const QString appPath = QString::fromStdString(kyvtest::BinDir()) + "/";
    wizard::SettingsMap settings;
    wizard::LoadDataFile(appPath + "wizdeepclean.dat", settings);
    for (auto _ : state) {
        wizard::SettingsMap copy = settings;
        wizard::MainWizardFrameUI frame(nullptr, {"WizDeepClean"}, appPath, &copy);
        if (!frame.Initialize()) {
            state.SkipWithError("frame refused to start");
            break;
        }
        frame.show();
        if (!ProcessUntil([&] { return frame.isVisible(); })) {
            state.SkipWithError("not shown");
            break;
        }
        frame.grab();
    }
}
BENCHMARK(WizardFirstPage)->UseRealTime()->Unit(benchmark::kMillisecond);

void BareWebViewShown(benchmark::State& state) {
    QTemporaryDir dir;
    QFile page(dir.filePath("page.html"));
    page.open(QIODevice::WriteOnly);
    page.write("<html><body><h3>Cleaning card</h3><p>Put the cleaning card into the feeder.</p></body></html>");
    page.close();
    for (auto _ : state) {
        QWebView view;
        view.resize(420, 380);
        bool loaded = false;
        QObject::connect(&view, &QWebView::loadFinished, [&loaded](bool) { loaded = true; });
        view.setUrl(QUrl::fromLocalFile(page.fileName()));
        view.show();
        if (!ProcessUntil([&] { return view.isVisible() && loaded; })) {
            state.SkipWithError("not shown");
            break;
        }
        view.grab();
    }
}
BENCHMARK(BareWebViewShown)->UseRealTime()->Unit(benchmark::kMillisecond);

void RfvThroughQLSCommLayer(benchmark::State& state) {
    wizard::QLSCommLayer layer(nullptr, "", 1, 0, 0, 0, 0);
    layer.SetTimeout(5000);
    if (!layer.Open(kPrinter)) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state) {
        if (!Exchange(layer)) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    layer.Close();
}
BENCHMARK(RfvThroughQLSCommLayer)->UseRealTime();

void RfvThroughPortmemLayer(benchmark::State& state) {
    wizard::PortmemCommLayer layer(nullptr, nullptr, 0);
    layer.SetTimeout(5000);
    if (!layer.Open(kPrinter)) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state) {
        if (!Exchange(layer)) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    layer.Close();
}
BENCHMARK(RfvThroughPortmemLayer)->UseRealTime();

void ServiceAvailableNoCentre(benchmark::State& state) {
    for (auto _ : state) {
        if (wizard::QLComGlobal(nullptr).IsServiceAvailable(kOfflinePrinter) != 0) {
            state.SkipWithError("a centre answered");
            break;
        }
    }
}
BENCHMARK(ServiceAvailableNoCentre)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
    if (!broker.Start(std::string(centrepipes::kExtComPipePrefix) + kPrinterId)) {
        std::fprintf(stderr, "%s\n", broker.error().c_str());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
