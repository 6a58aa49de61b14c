// What the device-communication and information services cost against the printer emulator, beside the
// paths they stand on, for a spooler printer of a private machine root:
//   BM_UploadFirmware/1, /8       M_UPLOADFW (2103) of a 1 or 8 MB image through DeviceCom01ServiceManager, from
//                                 the request text to the emulator's answer (the Base64 decoding, the frame, the
//                                 connection of its own and the send)
//   BM_PortmemFirmware/1, /8      portmem writing the same frame on an open link and reading the answer
//   BM_InfoRefresh                M_REFRESH of the groups 1, 2, 3 and 5 through Info01ServiceManager, read
//                                 directly ("local"), with the display texts rebuilt after each group
//   BM_BareRefresh                the four refresh calls of one "local" refresh manager on the same records
// The upload runs report "peak_rss_mb", the process's peak resident size after the run (the 1 MB runs go
// first, so the 8 MB figure shows what the larger image adds).
#include "DeviceCom01ServiceManager.h"
#include "FolderConfig.h"
#include "IInfoRefreshManager.h"
#include "properties/Include/ITransversalServicesProvider.h"
#include "Info01ServiceManager.h"
#include "RunTable.h"
#include "portmem.h"

#include "EmulatorBench.h"
#include "TempMachineRoot.h"
#include "emulator/EmulatorProcess.h"
#include "platform/MachineRoot.h"
#include "platform/Spooler.h"
#include "serialization/BehaviorMessageText.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

namespace {

// The one queue name that ties the program together: main adds it to the spooler, the service
// requests carry it as printerName, and OpenTomble and the bare refresh managers receive it
// directly. A change here reaches all of them.
constexpr const char kPrinter[] = "Bench DeviceCom Printer";

// The host context without a logger or resources.
class BenchContext : public ITransversalServicesProvider {
public:
    bool Initialize() override { return true; }
    bool RegisterHelper(const QString&, void*) override { return false; }
    bool UnregisterHelper(const QString&) override { return false; }
    void* GetHelper(const QString&) override { return nullptr; }
    quillonUI1::ILogger* GetLogger() override { return nullptr; }
    // Hands out the address of a member, so the pointer is valid as long as the context is and
    // must not be deleted by the caller.
    IAppConfigManager* GetAppConfigManager() override { return &config_; }
    IResourceManager* GetResourceManager() override { return nullptr; }

private:
    kyvbench::FolderConfig config_{std::string(), QStringLiteral("1")};
};

// Both service managers hold a pointer to this object, so it has static lifetime and outlives
// them.
BenchContext gContext;

// The size is also the seed, so a given size yields the same bytes on every call, and the service
// and portmem runs send identical images. The shift turns megabytes into bytes: 8 << 20 is
// 8388608. An argument of 2048 or more no longer fits an int.
QByteArray Image(int megabytes) {
    std::mt19937 random(static_cast<unsigned>(megabytes));
    QByteArray image(megabytes << 20, 0);
    for (char& c : image) {
        c = static_cast<char>(random() & 0xFF);
    }
    return image;
}

// A request body as the host hands it to a service.
QString RequestBody(const QString& function) {
    // Composes a complete message with its header first and then splits it, so that the body has
    // exactly the form the serializer gives it.
    QString message =
        serialization::ComposeMessageText(BehaviorHeaderMsg("DeviceCom01", {}, {}),
                                          BehaviorBodyMsg(BehaviorBodyMsg::kRequest, 3, new QStringList{function}));
    QString body;
    serialization::SplitMessageText(message, body);
    return body;
}

double PeakRssMb() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes, so 204800 becomes 200 MB. The value is a high-water
    // mark for the whole process and never falls between runs.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_UploadFirmware(benchmark::State& state) {
    const QByteArray image = Image(static_cast<int>(state.range(0)));
    // #SEP1# opens a parameter and #SEP2# parts its name from its value. bufferSize is the size
    // before encoding: for 1 MB it says 1048576, while the Base64 text has 1398104 characters. The
    // text is built before the loop, so encoding isn't timed, but decoding by the service is.
    const QString body = RequestBody(QStringLiteral(";#FCT#;2103;#SEP1#;printerName;#SEP2#;") + kPrinter +
                                     ";#SEP1#;buffer;#SEP2#;" + QString::fromLatin1(image.toBase64()) +
                                     ";#SEP1#;bufferSize;#SEP2#;" + QString::number(image.size()));
    coreservices::DeviceCom01ServiceManager manager(
        &gContext, {"ConnectorsDescription", "SelectWriterDescription", "SelectReaderDescription"},
        {"PRN,RW", "PRN", "PRN"}, nullptr);
    if (!manager.Initialize()) {
        state.SkipWithError("Initialize failed");
        return;
    }
    for (auto _ : state) {
        QString answer;
        if (!manager.ExecuteRequest(body, {}, {}, answer)) {
            state.SkipWithError("upload failed");
            break;
        }
    }
    // Counts the raw image and not the longer Base64 text, so the rate compares with the portmem
    // run.
    state.SetBytesProcessed(state.iterations() * image.size());
    state.counters["peak_rss_mb"] = PeakRssMb();
}
// Real time is used because much of the work is waiting for the emulator. MinTime becomes part of
// the row name that main looks up, so a change here needs the same change there.
BENCHMARK(BM_UploadFirmware)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_PortmemFirmware(benchmark::State& state) {
    // Built once outside the loop, which keeps the cost of framing out of this baseline.
    const QByteArray frame =
        coreservices::DeviceCom01ServiceManager::FirmwareFrame(Image(static_cast<int>(state.range(0))));
    // A single link serves every iteration. Zero means that it could not be opened, and then there
    // is nothing to close.
    const TombleHandle handle = OpenTomble(kPrinter);
    if (handle == 0) {
        state.SkipWithError("OpenTomble failed");
        return;
    }
    char reply[1029];
    char status[4096];
    for (auto _ : state) {
        uint32_t replyLength = 0;
        uint32_t statusLength = 0;
        // The || skips the read when the write failed, so a failed round doesn't go on to wait for
        // an answer.
        if (!WriteTombleExEx(handle, frame.constData(), static_cast<uint32_t>(frame.size()), 60000, nullptr, 0) ||
            !ReadWithStatus(handle, reply, sizeof reply, &replyLength, status, sizeof status, &statusLength, 60000,
                            nullptr, 0)) {
            state.SkipWithError("exchange failed");
            // Leaves only the loop, so the handle is still closed below.
            break;
        }
    }
    CloseTomble(handle);
    // Takes the 12 bytes of framing off again, so that both firmware benchmarks count image bytes.
    state.SetBytesProcessed(state.iterations() * (frame.size() - 12));
    state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(BM_PortmemFirmware)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_InfoRefresh(benchmark::State& state) {
    // Names and values are parallel lists that must stay equally long; each ends up with 78
    // entries.
    QStringList names{"isInSupervisedMode", "textID1"};
    QStringList values{"false", "T"};
    // The comma operator makes both appends one statement, the body of a loop without braces. With
    // a semicolon instead, the value would be appended only once, after the loop, and the lists
    // would no longer match.
    for (int i = 1; i <= 50; ++i)
        names << QString("printerIdtTextID%1").arg(i), values << "T";
    for (int i = 1; i <= 17; ++i)
        names << QString("ribbonTextID%1").arg(i), values << "T";
    for (int i = 1; i <= 4; ++i)
        names << QString("appTextID%1").arg(i), values << "T";
    for (int i = 1; i <= 3; ++i)
        names << QString("cleaningTextID%1").arg(i), values << "T";
    names << "optionTextID1"
          << "optionTextID2";
    values << "T"
           << "T";
    coreservices::Info01ServiceManager manager(&gContext, names, values, nullptr);
    if (!manager.Initialize()) {
        state.SkipWithError("Initialize failed");
        return;
    }
    const QString body = RequestBody(QStringLiteral(";#FCT#;3000;#SEP1#;printerName;#SEP2#;") + kPrinter +
                                     ";#SEP1#;groupIDList;#SEP2#;1;#SEP3#;2;#SEP3#;3;#SEP3#;5");
    for (auto _ : state) {
        QString answer;
        if (!manager.ExecuteRequest(body, {}, {}, answer)) {
            state.SkipWithError("refresh failed");
            break;
        }
    }
    // One item is a refresh of all four groups, here and in the bare run.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InfoRefresh)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_BareRefresh(benchmark::State& state) {
    // The records are declared outside the loop because each manager gets their addresses; they
    // outlive all managers and are reused by every iteration.
    coreservices::RibbonInfo ribbon;
    coreservices::OptionInfo option;
    coreservices::PrinterInfo printer;
    coreservices::CleaningInfo cleaning;
    coreservices::StandbyInfo standby;
    for (auto _ : state) {
        bool read = true;
        // One manager a group, as the service makes them.
        for (int group = 0; group < 4; ++group) {
            std::unique_ptr<coreservices::IInfoRefreshManager> refresh(coreservices::CreateInfoRefreshManager(
                nullptr, "local", kPrinter, &ribbon, &option, &printer, &cleaning, &standby));
            // Once a step fails, read stays false and the && skips Initialize and the refresh for
            // the remaining groups.
            read = read && refresh != nullptr && refresh->Initialize();
            if (read) {
                // The index is only a position in this chain, not a group number from the
                // service's request: 0 is ribbon, 1 printer, 2 options and 3 cleaning.
                read = group == 0   ? refresh->RefreshRibbonInfo()
                       : group == 1 ? refresh->RefreshPrinterInfo()
                       : group == 2 ? refresh->RefreshPrinterOptionInfo()
                                    : refresh->RefreshPrinterCleaningInfo();
            }
        }
        if (!read) {
            state.SkipWithError("refresh failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareRefresh)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

// The order matters: the machine root must exist before the spooler printer is added, and the
// emulator must run before its address can be given to that printer. Destruction goes the other
// way, so the emulator is gone before the root object is.
int main(int argc, char** argv) {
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
    return kyvbench::RunAndPrint(argc, argv, [](const kyvbench::RunTable& table) {
        for (const char* size : {"1", "8"}) {
            // The key must match the registered name to the letter, for example
            // "BM_UploadFirmware/8/min_time:1.000/real_time".
            std::printf(
                "upload %s MB: service / portmem time %.2f\n", size,
                kyvbench::Ratio(table.Time(std::string("BM_UploadFirmware/") + size + "/min_time:1.000/real_time"),
                                table.Time(std::string("BM_PortmemFirmware/") + size + "/min_time:1.000/real_time")));
        }
        std::printf("refresh of groups 1, 2, 3, 5: service / bare refresh managers time %.2f\n",
                    kyvbench::Ratio(table.Time("BM_InfoRefresh/min_time:2.000/real_time"),
                                    table.Time("BM_BareRefresh/min_time:2.000/real_time")));
    });
}
