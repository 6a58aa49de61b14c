// The centre window's side of a printer status: from the status record written on a printer's
// notification pipe to the row's dataChanged in the list model (pipe thread, answer, queued signal, GUI
// thread), beside a bare round trip of the same record and its 4-byte answer on the pipe. And the window
// built and shown over the sample data, beside a bare QMainWindow shown.
#include "../KAS/QuillonUI/AppConfigManager.h"
#include "../KAS/QuillonUI/MainUIManager.h"
#include "centrepipes/NotificationRecords.h"
#include "PrinterItem.h"
#include "PrinterItemModel.h"
#include "../KAS/QuillonUI/ResourceManager.h"
#include "TempMachineRoot.h"
#include "../KAS/properties/Host/TransversalServicesProvider.h"
#include "platform/MachineRoot.h"
#include "platform/PipeClient.h"
#include "platform/PipeServer.h"
#include "centrepipes/PipeNames.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>

namespace {

namespace fs = std::filesystem;
const QString kId = QStringLiteral("0123456789ABCDEF0123456789ABCDEF01234567");
const std::string kPipe = std::string(centrepipes::kNotificationPipePrefix) + "Bench";

// Only the criticality level differs between calls, so both pipe benchmarks exchange the same kind
// of record and their times can be compared.
std::vector<uint8_t> Status(int level) {
    centrepipes::PMNotification record;
    record.actionId = 1;
    record.criticityLevel = level;
    record.messageID = 203;
    record.printerID = kId.toStdU16String();
    return record.Encode();
}

// Runs the event loop on the calling thread, which is how signals queued for the GUI thread get
// delivered while a benchmark waits. There is no time limit: an event or another thread has to
// make the condition true.
void SpinUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}

// The sample data in a program folder of a private root, and the window's services over it.
struct Stack {
    Stack() {
        const std::string program = root.Path() + "/program";
        const fs::path bin = kyvtest::BinDir();
        fs::create_directories(program + "/Ressource");
        fs::copy(bin / "QuillonUI.dat", program + "/QuillonUI.dat");
        fs::copy(bin / "QluiLng.xml", program + "/QluiLng.xml");
        fs::copy(bin / "Ressource" / "QuillonUI", program + "/Ressource/QuillonUI", fs::copy_options::recursive);
        fs::create_directories(program + "/Models/KyvernDuvo");
        fs::copy(bin / "Models" / "KyvernDuvo" / "ribbon_list.xml", program + "/Models/KyvernDuvo/ribbon_list.xml");
        ::setenv(platform::kProgramDirVariable, program.c_str(), 1);
        config.Initialize();
        config.SetConfigValue("AppUniqueID", "BenchList");
        const QString dir = config.GetAppDirPath();
        resources = std::make_unique<quillonUI1::ResourceManager>(
            nullptr, dir, dir + config.GetConfigValue("UIImagePath"), dir + config.GetConfigValue("IcoPath"),
            dir + config.GetConfigValue("ImagePath"), dir + config.GetConfigValue("MessagePath"),
            dir + config.GetConfigValue("AppPath"), "1", "en", "en", QStringList{"ar"});
        resources->Initialize();
        provider = std::make_unique<TransversalServicesProvider>(nullptr, &config, resources.get());
        provider->Initialize();
    }
    // Members are destroyed in reverse order: the provider goes first, since it was given plain
    // pointers to config and resources, and the root that holds the program folder goes last.
    kyvtest::TempMachineRoot root;
    quillonUI1::AppConfigManager config{nullptr, "QuillonUI.dat", "en", "1"};
    std::unique_ptr<quillonUI1::ResourceManager> resources;
    std::unique_ptr<TransversalServicesProvider> provider;
};

// The pipe server is created before the PrinterItem, so that the item's client has a pipe to open.
// This thread is the GUI thread as well: it plays the service on the pipe, then runs the events
// that bring the change to the row.
void BM_StatusToRow(benchmark::State& state) {
    Stack stack;
    auto server = platform::PipeServer::Create(kPipe, {});
    quillonUI1::MainUIManager window(stack.provider.get());
    window.Initialize(true);
    auto* item = new quillonUI1::PrinterItem(stack.provider.get(), QString::fromStdString(kPipe), "Bench printer", kId,
                                             1, "Duvo", 1, "", nullptr);
    // The lambda is connected without a receiver object, so it runs in whichever thread emits
    // dataChanged; hence the atomic counter.
    std::atomic<int> changes{0};
    QObject::connect(window.GetPrinterModel(), &QAbstractItemModel::dataChanged, [&] { ++changes; });
    window.GetPrinterModel()->AddItem(item);
    uint8_t kind[4];
    size_t moved = 0;
    // A client that connects between Create and Connect makes Connect fail with
    // kErrorPipeConnected, which counts as success here. The client's first 4 bytes are taken off
    // the pipe now; otherwise the first read in the loop would get them instead of an answer.
    if (!item->IsInitialized() ||
        (!server->Connect(10000) && platform::GetLastError() != platform::kErrorPipeConnected) ||
        !server->Read(kind, 4, &moved, 10000)) {
        state.SkipWithError("the printer's client did not connect");
        return;
    }
    int level = 1;
    for (auto _ : state) {
        // Taken before the record is sent, so that no change it causes can be missed.
        const int before = changes;
        // The levels run 2, 3 and so on to 9, then 1 and 2 again: 1 % 9 + 1 is 2, and 9 % 9 + 1 is
        // 1. Two records in a row therefore never carry the same level.
        const std::vector<uint8_t> record = Status(level++ % 9 + 1);
        server->Write(record.data(), record.size(), &moved, 10000);
        uint8_t answer[4];
        server->Read(answer, 4, &moved, 10000);
        SpinUntil([&] { return changes > before; });
    }
}
BENCHMARK(BM_StatusToRow)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_BarePipeRoundTrip(benchmark::State& state) {
    kyvtest::TempMachineRoot root;
    auto server = platform::PipeServer::Create(kPipe, {});
    std::atomic<bool> stop{false};
    std::thread client([&] {
        auto pipe = platform::PipeClient::Open(kPipe);
        pipe->SetReadMode(platform::PipeReadMode::Message);
        uint8_t buffer[668];
        size_t moved = 0;
        const uint8_t one[4] = {1, 0, 0, 0};
        // The client leaves on the stop flag or on a failed read, which includes one second
        // without a record.
        while (!stop && pipe->Read(buffer, sizeof buffer, &moved, 1000)) {
            pipe->Write(one, 4, &moved);
        }
    });
    server->Connect(10000);
    const std::vector<uint8_t> record = Status(3);
    size_t moved = 0;
    for (auto _ : state) {
        server->Write(record.data(), record.size(), &moved, 10000);
        uint8_t answer[4];
        server->Read(answer, 4, &moved, 10000);
    }
    // The flag goes up first, then the disconnect ends a read in progress, so the thread leaves
    // its loop. The join has to come before this function returns, because the lambda holds stop
    // by reference.
    stop = true;
    server->Disconnect();
    client.join();
}
BENCHMARK(BM_BarePipeRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_WindowBuiltAndShown(benchmark::State& state) {
    Stack stack;
    for (auto _ : state) {
        // The window is a local of the loop body, so its destruction is timed along with building
        // and showing it; the stack below it is made once, outside the timing.
        quillonUI1::MainUIManager window(stack.provider.get());
        window.Initialize(true);
        window.Show();
        QCoreApplication::processEvents();
        // The provider outlives each window, so the helper kept under this name is removed before
        // the next iteration builds another window on the same provider.
        stack.provider->UnregisterHelper("WaitDialogHelper");
    }
}
BENCHMARK(BM_WindowBuiltAndShown)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BareWindowShown(benchmark::State& state) {
    for (auto _ : state) {
        QMainWindow window;
        window.setFixedSize(640, 250);
        window.show();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_BareWindowShown)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // This has to come before QApplication is constructed, which is when Qt picks its platform
    // plug-in. Offscreen lets the run do without a display; a value already in the environment is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
