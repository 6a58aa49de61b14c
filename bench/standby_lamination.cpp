// What the laminator and standby services cost over the printer commands they send, against the printer
// emulator (two laminators fitted) answering at once, for a spooler printer of a private machine root:
//   BM_LaminatorInfo       5004 for attached laminator 1 (direct link, error-management bracket, 22 exchanges)
//   BM_LaminatorRefresh    5000 for attached laminator 1 (13 exchanges)
//   BM_StandbyApply        4001 standby 300 s, sleep mode off (5 exchanges)
//   BM_PortmemSame/n       the commands request n sent on the wire (read back from the emulator's journal),
//                          as bare portmem round trips on a link of its own
// Each service run reports "exchanges": the commands one request puts on the wire. The ratios printed at
// the end are service time / bare portmem time of the same commands.
#include "FolderConfig.h"
#include "ISettingsTranslationHelperManager.h"
#include "properties/Include/ITransversalServicesProvider.h"
#include "Lamination01ServiceManager.h"
#include "RunTable.h"
#include "Standby01ServiceManager.h"

#include "TempMachineRoot.h"
#include "emulator/EmulatorControl.h"
#include "emulator/EmulatorProcess.h"
#include "platform/MachineRoot.h"
#include "platform/Spooler.h"
#include "platform/WinError.h"
#include "portmem.h"
#include "serialization/BehaviorMessageText.h"

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kPrinter = "Bench Laminator Printer";

class BenchTranslation : public ISettingsTranslationHelperManager {
public:
    bool Initialize() override { return true; }
    // No lookup takes place: the answer is the mapping name and the value joined, so "A" and "7"
    // give "A7", and a missing translation cannot make a request fail.
    QString GetTranslation(const QString& mapping, const QString& value, int) override { return mapping + value; }
};

class BenchContext : public ITransversalServicesProvider {
public:
    explicit BenchContext(IAppConfigManager* config) : config_(config) {}
    bool Initialize() override { return true; }
    bool RegisterHelper(const QString&, void*) override { return false; }
    bool UnregisterHelper(const QString&) override { return false; }
    // Just one helper name is answered; any other gets null. The returned object belongs to this
    // context, so the context has to outlive whoever asked for it.
    void* GetHelper(const QString& name) override {
        return name == QLatin1String("SettingsTranslationHelper") ? &translation_ : nullptr;
    }
    quillonUI1::ILogger* GetLogger() override { return nullptr; }
    IAppConfigManager* GetAppConfigManager() override { return config_; }
    IResourceManager* GetResourceManager() override { return nullptr; }

private:
    IAppConfigManager* config_;
    BenchTranslation translation_;
};

// A set-value body carrying one function request, as the host hands it to a service.
QString FunctionBody(const QString& function) {
    // The header is needed only to compose a whole message; the split below drops it again and
    // just the body is returned. That is why the standby request can be built here too, although
    // the header names the lamination service.
    BehaviorHeaderMsg header("Lamination01", QStringList{}, QStringList{});
    const QString message = serialization::ComposeMessageText(header, BehaviorBodyMsg(1, 3, new QStringList{function}));
    QString body;
    serialization::SplitMessageText(message, body);
    return body;
}

// Builds the request text from a flat list of alternating names and values. Code 5000 with
// {"laminatorID", "1"} gives ";#FCT#;5000;#SEP1#;laminatorID;#SEP2#;1".
QString FunctionText(int code, const QStringList& namesAndValues) {
    QString text = QStringLiteral(";#FCT#;") + QString::number(code);
    // The bound i + 1 keeps the value's index inside the list: a last name without a value is left
    // out, and an empty list yields the function code alone.
    for (int i = 0; i + 1 < namesAndValues.size(); i += 2) {
        text += QStringLiteral(";#SEP1#;") + namesAndValues[i] + QStringLiteral(";#SEP2#;") + namesAndValues[i + 1];
    }
    return text;
}

// Holds the whole setup, and the member order matters: program is built from root's path, config
// from program, and context keeps a pointer to config. Members are destroyed in reverse, so the
// machine root goes last. Call Start first, then Record once for each request, and only then
// measure.
struct Bench {
    kyvtest::TempMachineRoot root;
    kyvemu::EmulatorProcess emulator;
    kyvemu::EmulatorControl control;
    std::string program = root.Path() + "/program";
    kyvbench::FolderConfig config{program};
    BenchContext context{&config};
    std::unique_ptr<coreservices::Lamination01ServiceManager> lamination;
    std::unique_ptr<coreservices::Standby01ServiceManager> standby;
    // The wire commands of each measured request, recorded once.
    std::vector<std::string> sent[3];

    bool Start() {
        // The steps depend on each other from left to right: the control connection needs the path
        // of a started emulator, and the laminator flags need that connection. The first failure
        // stops the chain.
        if (!platform::PrepareMachineRoot() || !emulator.Start() || !control.Connect(emulator.ControlPath()) ||
            !control.SetFlag("laminator", true) || !control.SetFlag("laminator2", true)) {
            std::fprintf(stderr, "emulator: %s\n", emulator.LastError().c_str());
            return false;
        }
        namespace spl = platform::spooler;
        spl::DriverRecord driver;
        driver.name = "Kyvern Bench Driver";
        spl::PortRecord port;
        port.name = "IP_BENCH_LAM";
        port.monitor = spl::kMonitorTcp;
        port.address = emulator.Address();
        // The printer record refers to the driver and the port by name, so both are registered
        // before it.
        spl::PrinterRecord printer;
        printer.name = kPrinter;
        printer.driver = driver.name;
        printer.port = port.name;
        if (spl::AddDriverRecord(driver) != platform::kErrorSuccess ||
            spl::AddPortRecord(port) != platform::kErrorSuccess ||
            spl::AddPrinterRecord(printer) != platform::kErrorSuccess) {
            return false;
        }
        ::mkdir(program.c_str(), 0770);
        // The stream is a temporary, closed at the end of this statement, so the file is fully
        // written before the lamination service starts. Its name must match the "matrixFilename"
        // value below.
        std::ofstream(program + "/LaminationMatrix.csv") << "1,PVC,0,120,16500,120,16500\n";
        // names and values are parallel lists: entry i of one belongs to entry i of the other, so
        // anything added to one needs its partner at the same position. The loops below keep this
        // by appending equally to both.
        QStringList names = {"isInSupervisedMode", "matrixFilename", "SyncSelectWriterDescription",
                             "SelectReaderDescription", "ConnectorsDescription"};
        QStringList values = {"false", "LaminationMatrix.csv", "PRN", "VAR", "PRN,W*;VAR,RW"};
        for (int number = 1; number <= 43; ++number) {
            names << QString("textID%1").arg(number);
            values << QString("IDS_LAM_%1").arg(number);
        }
        // Two settings per round: number 3 adds idRangeCriIco3 = IDI_LAM_CRI3 and rangeCri3 = 30.
        for (int number = 1; number <= 4; ++number) {
            names << QString("idRangeCriIco%1").arg(number) << QString("rangeCri%1").arg(number);
            values << QString("IDI_LAM_CRI%1").arg(number) << QString::number(number * 10);
        }
        lamination = std::make_unique<coreservices::Lamination01ServiceManager>(&context, names, values, nullptr);
        standby =
            std::make_unique<coreservices::Standby01ServiceManager>(&context, QStringList{}, QStringList{}, nullptr);
        return lamination->Initialize() && standby->Initialize();
    }

    // Runs request n once and keeps the commands it put on the wire.
    bool Record(int n) {
        // Emptying the journal first makes what is read back afterwards belong to this request
        // alone.
        control.ClearJournal();
        QString answer;
        if (!Run(n, &answer)) {
            return false;
        }
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        if (!control.Journal(&entries)) {
            return false;
        }
        for (const auto& entry : entries) {
            // Commands starting with these prefixes are kept out of the recording, and so out of
            // both the "exchanges" counter and the bare replay.
            const bool claim = entry.text.compare(0, 5, "Pcla;") == 0 || entry.text.compare(0, 5, "Psid;") == 0;
            if (entry.kind == "command" && !claim) {
                // The raw bytes are kept, not the journal's text, because BM_PortmemSame writes
                // them to the printer again. This appends, so recording the same request twice
                // would double its commands.
                sent[n].push_back(entry.bytes);
            }
        }
        // A request that sent nothing counts as a failure, since there would be no bare round
        // trips to compare it with.
        return !sent[n].empty();
    }

    // n must be 0, 1 or 2; it indexes the bodies here, sent, and the names table in main, so all
    // three must keep the same order.
    bool Run(int n, QString* answer) {
        // Built on the first call, which comes from Record, so the measured runs do not pay for
        // composing the messages.
        static const QString bodies[3] = {
            FunctionBody(FunctionText(5004, {"printerName", kPrinter, "laminatorID", "1", "standAlone", "0"})),
            FunctionBody(FunctionText(5000, {"printerName", kPrinter, "laminatorID", "1", "standAlone", "0"})),
            FunctionBody(
                FunctionText(4001, {"printerName", kPrinter, "1", "1", "2", "300", "3", "0", "4", "900", "5", "0"})),
        };
        IServiceManager& service = n == 2 ? static_cast<IServiceManager&>(*standby) : *lamination;
        return service.ExecuteRequest(bodies[n], {}, {}, *answer);
    }

    ~Bench() {
        // The services are released while the emulator is still running, so that their teardown
        // does not face a printer that has already gone.
        lamination.reset();
        standby.reset();
        emulator.Stop();
    }
};

// Benchmark functions receive only their state, so they reach the setup through this pointer. It
// does not own the object, which lives in main.
Bench* g_bench = nullptr;

void ServiceRun(benchmark::State& state, int n) {
    QString answer;
    for (auto _ : state) {
        if (!g_bench->Run(n, &answer)) {
            state.SkipWithError("request failed");
            break;
        }
    }
    // The count comes from the earlier recording; nothing is counted during the timed loop.
    state.counters["exchanges"] = static_cast<double>(g_bench->sent[n].size());
    state.SetItemsProcessed(state.iterations());
}

void BM_LaminatorInfo(benchmark::State& state) {
    ServiceRun(state, 0);
}
// Much of a request is spent waiting for the emulator, another process, which this process's CPU
// time would not show. Real time also adds "/real_time" to the reported name, and main looks the
// result up by that.
BENCHMARK(BM_LaminatorInfo)->UseRealTime()->Unit(benchmark::kMillisecond);
void BM_LaminatorRefresh(benchmark::State& state) {
    ServiceRun(state, 1);
}
BENCHMARK(BM_LaminatorRefresh)->UseRealTime()->Unit(benchmark::kMillisecond);
void BM_StandbyApply(benchmark::State& state) {
    ServiceRun(state, 2);
}
BENCHMARK(BM_StandbyApply)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PortmemSame(benchmark::State& state) {
    // The benchmark's argument is the request number, so Arg(1) replays what request 1 sent.
    const std::vector<std::string>& commands = g_bench->sent[state.range(0)];
    // Opened once before the loop and closed after it, so neither is part of the measured time.
    const TombleHandle handle = OpenTomble(kPrinter);
    if (handle == 0) {
        state.SkipWithError("OpenTomble failed");
        return;
    }
    for (auto _ : state) {
        // One iteration replays the complete command list, each answer being read before the next
        // command is written, which makes its time comparable with one whole service request.
        for (const std::string& command : commands) {
            char reply[1029] = {};
            uint32_t replyLength = 0;
            if (!WriteTombleExEx(handle, command.data(), static_cast<uint32_t>(command.size()), 5000, nullptr, 0) ||
                !ReadTombleExEx(handle, reply, sizeof reply, &replyLength, 5000, nullptr, 0)) {
                state.SkipWithError("exchange failed");
                break;
            }
        }
    }
    state.counters["exchanges"] = static_cast<double>(commands.size());
    state.SetItemsProcessed(state.iterations());
    CloseTomble(handle);
}
BENCHMARK(BM_PortmemSame)->Arg(0)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    Bench bench;
    if (!bench.Start() || !bench.Record(0) || !bench.Record(1) || !bench.Record(2)) {
        std::fprintf(stderr, "printer emulator or services could not be set up\n");
        return 1;
    }
    // Set only after all three recordings succeeded, so the benchmarks never see an empty command
    // list.
    g_bench = &bench;
    const int result = kyvbench::RunAndPrint(argc, argv, [](const kyvbench::RunTable& table) {
        const char* const names[3] = {"BM_LaminatorInfo", "BM_LaminatorRefresh", "BM_StandbyApply"};
        for (int n = 0; n < 3; ++n) {
            // For n = 1 this looks up "BM_PortmemSame/1/real_time" beside
            // "BM_LaminatorRefresh/real_time". Renaming a benchmark or dropping UseRealTime would
            // break the match.
            const std::string bare = "BM_PortmemSame/" + std::to_string(n) + "/real_time";
            const double service = table.Time(std::string(names[n]) + "/real_time");
            std::printf("%s / bare portmem of its %zu commands: %.2f\n", names[n], g_bench->sent[n].size(),
                        kyvbench::Ratio(service, table.Time(bare)));
        }
    });
    // Cleared only now because the printing callback above still reads the recorded commands
    // through it; bench itself is destroyed when main returns.
    g_bench = nullptr;
    return result;
}
