// What the device-action widgets cost beside the bare work they wrap:
//   BM_FirmwareRequest    a 16 MB firmware file from the download click to the emitted 2103 request (read,
//                         Base64, request text), the answer handed back at once, no restart pause
//   BM_Base64             Base64 of the same 16 MB in memory
//   BM_SendRawSpoolJob    the function-3 card (232 bytes) as a RAW job through the handle calls, for an offline
//                         spooler printer of a private machine root
//   BM_SubmitRawJob       the same bytes through the spooler's one-call submission
// The firmware run reports the process's peak resident memory ("peak_rss_mb"); the ratios printed at the end are
// widget time / bare time.
#include "FwUpdate01SheetUIManager.h"
#include "FolderConfig.h"
#include "IPrinterItemHelperManager.h"
#include "IPrinterUserRightHelperManager.h"
#include "../KAS/properties/Include/IResourceManager.h"
#include "../KAS/properties/Include/ITransversalServicesProvider.h"
#include "../KAS/properties/Include/IWaitDialogHelperManager.h"
#include "RawSpoolJob.h"
#include "RunTable.h"
#include "SheetUIInteraction.h"
#include "SheetUIWidgetFactory.h"

#include "TempMachineRoot.h"
#include "platform/Spooler.h"

#include <QApplication>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// PrinterItem reports this name, OfflinePrinter registers it and BM_SubmitRawJob submits to it;
// the three must agree for the jobs to reach the bench printer.
constexpr const char* kPrinter = "Bench Card Printer";
constexpr int kFirmwareBytes = 16 * 1024 * 1024;

// Hands back the resource ID as its own text, so widgets need no resource files.
class Resources : public IResourceManager {
public:
    bool Initialize() override { return true; }
    QString GetResource(int, const QString& id) override { return id; }
    bool SetLanguage(const QString&) override { return true; }
    QString GetLanguage() override { return QStringLiteral("en"); }
    bool IsRightToLeft() override { return false; }
};

class PrinterItem : public IPrinterItemHelperManager {
public:
    bool Initialize() override { return true; }
    QString GetPrinterName() override { return QString::fromLatin1(kPrinter); }
    QString GetModelPath() override { return QString(); }
    QString GetModelFileName() override { return QString(); }
    QString GetSettingsFileName() override { return QString(); }
    QString GetRibbonFileName() override { return QString(); }
    QString GetFullModelPath() override { return QString(); }
    QString GetDriverTypeID() override { return QStringLiteral("1"); }
    bool HasDeviceError() override { return false; }
};

// Grants whatever right is asked for, so no action is held back by a permission.
class Rights : public IPrinterUserRightHelperManager {
public:
    bool Initialize() override { return true; }
    bool HasUserRight(uint32_t) override { return true; }
};

// Showing and hiding do nothing, which keeps window drawing out of the measured times.
class Wait : public IWaitDialogHelperManager {
public:
    bool Initialize() override { return true; }
    void Show() override {}
    void Hide() override {}
    void SetTitle(const QString&) override {}
    void SetText(const QString&) override {}
    void SetShowDelay(int) override {}
    void ResetShowDelay() override {}
};

// Stands in for the application around the widgets. The map holds plain pointers to the object's
// own members, so a Host must outlive the widgets that were given it.
class Host : public ITransversalServicesProvider {
public:
    // Each pointer is cast to its interface before it becomes void*. The caller gets void* from
    // GetHelper and can only cast back correctly to the type that was stored; storing the concrete
    // class would break that as soon as the two addresses differ.
    Host() {
        helpers_.insert(QStringLiteral("PrinterItemHelper"), static_cast<IPrinterItemHelperManager*>(&item_));
        helpers_.insert(QStringLiteral("PrinterUserRightHelper"),
                        static_cast<IPrinterUserRightHelperManager*>(&rights_));
        helpers_.insert(QStringLiteral("WaitDialogHelper"), static_cast<IWaitDialogHelperManager*>(&wait_));
    }
    bool Initialize() override { return true; }
    // The set of helpers is fixed by the constructor, so registering and unregistering are
    // refused.
    bool RegisterHelper(const QString&, void*) override { return false; }
    bool UnregisterHelper(const QString&) override { return false; }
    // A name that is not in the map gives null.
    void* GetHelper(const QString& name) override { return helpers_.value(name, nullptr); }
    quillonUI1::ILogger* GetLogger() override { return nullptr; }
    IAppConfigManager* GetAppConfigManager() override { return &config_; }
    IResourceManager* GetResourceManager() override { return &resources_; }

private:
    kyvbench::FolderConfig config_;
    Resources resources_;
    PrinterItem item_;
    Rights rights_;
    Wait wait_;
    QMap<QString, void*> helpers_;
};

// Linux reports ru_maxrss in kilobytes, so 262144 becomes 256 MB. It is the high-water mark of the
// whole process and never falls: benchmarks that ran earlier count too.
double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Both the firmware and the Base64 benchmark take their bytes from here, so their ratio compares
// work on the same content.
QByteArray FirmwareBytes() {
    QByteArray bytes(kFirmwareBytes, '\0');
    for (int i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>((i * 131) >> 3);
    }
    return bytes;
}

void BM_FirmwareRequest(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("printer.firm"));
    {
        // The inner block closes the file, and so flushes it, before the widget reads it.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(FirmwareBytes());
    }
    Host host;
    ScriptedSheetUIInteraction interaction;
    // This sets a pointer to a local object, so it is set back to null after the loop, before the
    // object goes out of scope.
    sheetui::SetInteraction(&interaction);
    QStringList names = {"textID1", "textID2", "textID3", "textID4", "textID5", "textID6"};
    QStringList values = {"a", "b", "c", "d", "e", "f"};
    // SetRestartPause and the button calls need the concrete class, hence the cast. release()
    // gives up the factory's pointer so that the new unique_ptr is the sole owner.
    std::unique_ptr<FwUpdate01SheetUIManager> widget(
        dynamic_cast<FwUpdate01SheetUIManager*>(CreateSheetUIWidget(&host, "fwupdate01", &names, &values).release()));
    widget->Initialize();
    // Without this the restart pause would be counted in each iteration.
    widget->SetRestartPause(0);
    qint64 requestLength = 0;
    // Signal and handler live on one thread, so the handler runs inside the emission: it notes the
    // request's length and hands back an empty answer before the emitting call returns. One
    // Button2Clicked therefore covers the request and its answer.
    QObject::connect(widget.get(), &ISheetUIManager::SignalSetValue, widget.get(), [&](const QString& request) {
        requestLength = request.size();
        widget->OnSetValue(QString());
    });
    // The scripted file choice has to be in place before the click that follows. That click
    // happens once, outside the timing.
    interaction.files = QStringList{path};
    widget->Button1Clicked();
    for (auto _ : state) {
        widget->Button2Clicked();
    }
    sheetui::SetInteraction(nullptr);
    // Base64 turns the 16777216 bytes into 22369624 characters, so a complete request is well
    // above this bound. If no request was emitted the length is still 0 and the run fails, as it
    // does when a warning was shown.
    if (!interaction.shown.filter(QStringLiteral("warning")).isEmpty() || requestLength < kFirmwareBytes) {
        state.SkipWithError("the download failed");
        return;
    }
    state.SetBytesProcessed(state.iterations() * kFirmwareBytes);
    state.counters["request_chars"] = static_cast<double>(requestLength);
    state.counters["peak_rss_mb"] = PeakRssMb();
}
// The fixed count adds "/iterations:5" to the reported name, and main looks the run up under that
// full name.
BENCHMARK(BM_FirmwareRequest)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Base64(benchmark::State& state) {
    const QByteArray bytes = FirmwareBytes();
    for (auto _ : state) {
        benchmark::DoNotOptimize(bytes.toBase64());
    }
    state.SetBytesProcessed(state.iterations() * kFirmwareBytes);
}
BENCHMARK(BM_Base64)->Unit(benchmark::kMillisecond)->Iterations(5);

// An offline spooler printer in a private machine root, for the life of one run.
struct OfflinePrinter {
    // As a member, the root is constructed before the constructor body adds its records and is
    // destroyed after the run.
    kyvtest::TempMachineRoot root;
    OfflinePrinter() {
        namespace sp = platform::spooler;
        sp::DriverRecord driver;
        driver.name = "Bench Driver";
        sp::AddDriverRecord(driver);
        sp::PortRecord port;
        port.name = "IP_bench";
        port.monitor = sp::kMonitorTcp;
        port.address = "127.0.0.1:9";
        sp::AddPortRecord(port);
        // The printer refers to its driver and port by name, so their records are added first.
        sp::PrinterRecord record;
        record.name = kPrinter;
        record.driver = driver.name;
        record.port = port.name;
        record.attributes = sp::kAttributeLocal | sp::kAttributeWorkOffline;
        sp::AddPrinterRecord(record);
    }
};

// Built on the first call and then reused, so both spool benchmarks send the same card.
const QString& CardJob() {
    static const QString job = rawjob::FramedCard(rawjob::Command(QStringLiteral("St")));
    return job;
}

void BM_SendRawSpoolJob(benchmark::State& state) {
    OfflinePrinter printer;
    Host host;
    bool ok = true;
    for (auto _ : state) {
        // The call stands left of && so that it runs on every iteration. With ok first, one
        // failure would skip all later jobs and shorten the measured time.
        ok = rawjob::SendRawSpoolJob(&host, CardJob(), QStringLiteral("Bench job")) && ok;
    }
    if (!ok) {
        state.SkipWithError("a job failed");
    }
    state.SetBytesProcessed(state.iterations() * CardJob().size());
}
BENCHMARK(BM_SendRawSpoolJob)->Unit(benchmark::kMicrosecond);

void BM_SubmitRawJob(benchmark::State& state) {
    OfflinePrinter printer;
    // The conversion to bytes happens once, before the loop; SendRawSpoolJob is given the text on
    // each iteration instead.
    const QByteArray bytes = rawjob::JobBytes(CardJob());
    const std::vector<uint8_t> data(bytes.begin(), bytes.end());
    bool ok = true;
    for (auto _ : state) {
        uint32_t id = 0;
        // A return of 0 means success. As above, the call comes before ok so that no job is
        // skipped.
        ok = platform::spooler::SubmitRawJob(kPrinter, "Bench job", data, &id) == 0 && ok;
    }
    if (!ok) {
        state.SkipWithError("a job failed");
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_SubmitRawJob)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Qt picks its platform when the QApplication is constructed, so this must come first. It
    // replaces a value already set in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The names are looked up as reported: the firmware pair carries the iteration suffix, the
    // spool pair has no fixed count and so no suffix. A changed Iterations() call needs the same
    // change here.
    return kyvbench::RunAndPrint(argc, argv, [](const kyvbench::RunTable& table) {
        std::printf("firmware request / base64: %.2f\n", kyvbench::Ratio(table.Time("BM_FirmwareRequest/iterations:5"),
                                                                         table.Time("BM_Base64/iterations:5")));
        std::printf("SendRawSpoolJob / SubmitRawJob: %.2f\n",
                    kyvbench::Ratio(table.Time("BM_SendRawSpoolJob"), table.Time("BM_SubmitRawJob")));
    });
}
