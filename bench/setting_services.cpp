// What the properties dialog's setting services cost beside the settings library they stand on, over a model
// of 40 user-interface settings (the ribbon, duplex, panel, magnetic and pipe settings the rules read and
// write among them) and a ribbon list of four ribbons, for a spooler printer of a private machine root:
//   BM_ChangePrinter/0   M_CHANGEPRINTER through the plain single-setting service (ribbon list, link, pull)
//   BM_ChangePrinter/1   the same through the setting-rules service (options, UI-state table, rule cycle)
//   BM_SetValue/0        one M_SETVALUE of "GRibbonType" through the plain service
//   BM_SetValue/1        the same through the rules service (its cycle and rule passes)
//   BM_BareCreatePull    KyvSetting_Create + KyvSetting_Pull + KyvSetting_Delete of the same model
//   BM_BareSetValue      KyvSetting_SetValue of the same key
// The rules runs report "inner_requests": the requests a cycle sends to the single-setting service, counted
// once outside the measured loop.
#include "FolderConfig.h"
#include "properties/Include/ILogger.h"
#include "IPrinterUserRightHelperManager.h"
#include "properties/Include/ITransversalServicesProvider.h"
#include "KyvBase.h"
#include "KyvSetting.h"
#include "SingleSettingRules01ServiceManager.h"
#include "SingleSettingServiceManager.h"

#include "TempMachineRoot.h"
#include "platform/Spooler.h"
#include "platform/Text.h"
#include "serialization/BehaviorMessageText.h"

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

// The spooler record, the M_CHANGEPRINTER body and both KyvSetting_Create calls use this one name,
// so the services and the bare library work on the same printer.
constexpr const char* kPrinter = "Bench Setting Printer";

// Writes one typed string element: Str("key", "Duplex") gives <key type="String"
// version="1.0">Duplex</key>. The text goes in unescaped, so callers must not pass characters such
// as < or &.
std::string Str(const std::string& name, const std::string& text) {
    return "<" + name + " type=\"String\" version=\"1.0\">" + text + "</" + name + ">";
}

// Builds one map entry, a Pair of the key and its SettingData. The allowed values sit in a nested
// type element beside the current value; nothing here checks that the value is one of them.
std::string Setting(const std::string& key, const std::string& value, const std::string& values) {
    return "<item type=\"Pair\" version=\"1.0\">" + Str("key", key) + "<value type=\"SettingData\" version=\"1.0\">" +
           Str("value", value) + Str("bound", "true") + "<type type=\"SettingType\" version=\"1.0\">" +
           Str("compatibility", "QL1") + Str("values", values) + Str("enable", "true") + "</type></value></item>\n";
}

// The id also fills the substitute ribbon and both virtual ribbon fields, so each ribbon refers
// only to itself. Range 0 sets ribbonOnlyK, while black sets ribbonOverlay and ribbonK: Ribbon(2,
// "KBLACK", 0, false, "SIMPLEX_K") has ribbonOnlyK true and ribbonK false. The single duplex
// preset has key 0, the value both preset ID fields hold.
std::string Ribbon(int id, const std::string& code, int range, bool black, const std::string& mode) {
    return "<item type=\"RibbonItem\" version=\"1.0\">" + Str("ribbonID", std::to_string(id)) +
           Str("translationRibbonID", "IDS_R") + Str("translationRange1RibbonID", "IDS_G") +
           Str("translationRange2RibbonID", "IDS_G2") + Str("gpdRibbonCode", code) +
           Str("substituableRibbonID", std::to_string(id)) + Str("ribbonRangeTypeID", std::to_string(range)) +
           Str("ribbonOverlay", black ? "true" : "false") + Str("ribbonK", black ? "true" : "false") +
           Str("ribbonOnlyK", range == 0 ? "true" : "false") + Str("ribbonShort", "false") +
           Str("defaultUIDuplexPresetID", "0") + Str("uiSimplexPresetID", "0") +
           "<duplexPresetItemManagerMap type=\"List\" version=\"1.0\"><item type=\"Pair\" version=\"1.0\">" +
           Str("key", "0") + "<value type=\"DuplexPresetItem\" version=\"1.0\">" + Str("duplexPresetID", "1") +
           Str("translationDuplexPresetID", "IDS_D") + Str("descriptionDuplexPresetID", "IDS_DD") +
           Str("gpdDuplexModeCode", mode) + Str("rectoVirtualPrinterRibbonID", std::to_string(id)) +
           Str("versoVirtualPrinterRibbonID", std::to_string(id)) + Str("duplexPresetCustom", "false") +
           "</value></item></duplexPresetItemManagerMap></item>\n";
}

// Grants each right asked for, so the benchmarks do not depend on the rights of the user who runs
// them.
class FullRights : public IPrinterUserRightHelperManager {
public:
    bool Initialize() override { return true; }
    bool HasUserRight(uint32_t) override { return true; }
};

// Counts the single-setting service's request lines; given as the logger only while counting.
class CountingLogger : public quillonUI1::ILogger {
public:
    void SetOutputFile(const char16_t*) override {}
    // Compares the unexpanded format, not the finished text, so the arguments play no part. The
    // match is exact: if the service's format string is reworded, the count stays at 0 and nothing
    // fails.
    void LogArgs(const char16_t* format, const platform::FormatArg*, size_t) override {
        if (std::u16string(format) == u"[%s] [SingleSettingServiceManager] [ExecuteRequest] {%s}") {
            ++requests;
        }
    }
    void Enable() override {}
    void Disable() override {}
    // Reports true so that a caller that asks before logging still reaches LogArgs.
    bool IsEnabled() override { return true; }
    int requests = 0;
};

// Offers the managers just a configuration, a rights helper and a logger that can be swapped;
// helper registration is refused and there is no resource manager.
class BenchContext : public ITransversalServicesProvider {
public:
    explicit BenchContext(IAppConfigManager* config) : config_(config) {}
    bool Initialize() override { return true; }
    bool RegisterHelper(const QString&, void*) override { return false; }
    bool UnregisterHelper(const QString&) override { return false; }
    void* GetHelper(const QString& name) override { return name == "PrinterUserRightHelper" ? &rights_ : nullptr; }
    quillonUI1::ILogger* GetLogger() override { return logger; }
    IAppConfigManager* GetAppConfigManager() override { return config_; }
    IResourceManager* GetResourceManager() override { return nullptr; }
    // Null except while InnerRequests runs, which keeps logging out of the timed loops. It is
    // public so that InnerRequests can set and clear it.
    quillonUI1::ILogger* logger = nullptr;

private:
    // Borrowed: the configuration must outlive this context, which BenchMachine ensures by
    // declaring config_ before context_.
    IAppConfigManager* config_;
    FullRights rights_;
};

// Owns the machine root, the model files and the services context that the benchmarks share. The
// constructor does all the setup, and Ready() tells whether the spooler records were accepted.
class BenchMachine {
public:
    BenchMachine() : program_(root_.Path() + "/program"), config_(program_), context_(&config_) {
        // This is the folder a printer change names as "Models\\" plus "BenchModel", and the one
        // the bare benchmarks reach through ModelsFolder(). The folders are made from the outside
        // in because mkdir creates one level at a time.
        const std::string model = program_ + "/Models/BenchModel";
        ::mkdir(program_.c_str(), 0770);
        ::mkdir((program_ + "/Models").c_str(), 0770);
        ::mkdir(model.c_str(), 0770);
        std::string settings =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Data><SettingsMap type=\"List\" version=\"1.0\">\n";
        const char* black = "LIST:NOBLACKPOINT,ALLBLACKPOINT,TEXTINBLACK";
        const char* varnish = "LIST:NOVARNISH,FULLVARNISH";
        const char* tracks = "LIST:ISO1,ISO2,ISO3,JIS2,NONE";
        // These 18 named settings and the 22 numbered ones added below make up the model's 40.
        const std::pair<const char*, const char*> keys[] = {
            {"BBlackManagement", black},
            {"BOverlayManagement", varnish},
            {"Duplex", "LIST:NONE,HORIZONTAL"},
            {"FBlackManagement", black},
            {"FOverlayManagement", varnish},
            {"FHalftoning", "LIST:DITHERING,THRESHOLD"},
            {"GDuplexType", "LIST:SIMPLEX_C,SIMPLEX_K"},
            {"GMagT1Encoding", tracks},
            {"GMagT2Encoding", tracks},
            {"GMagT3Encoding", tracks},
            {"GPipeDetection", "LIST:OFF,DEFAULT,CUSTOM"},
            {"GRibbonType", "LIST:YMCKO,KBLACK"},
            {"GShortPanelManagement", "LIST:OFF,ON"},
            {"IGDuplexPreset", "RANGE:0,9"},
            {"IGSendIQLA", "LIST:OFF,ON"},
            {"IPipeDefinition", "TEXT"},
            {"UIMagTrackSettingMode", "LIST:0,1"},
            {"UIRibbonMode", "LIST:0,1"},
        };
        for (const auto& key : keys) {
            std::string values = key.second;
            // A list setting starts at its first choice: in "LIST:OFF,ON" the comma is at 8, so
            // substr(5, 3) gives "OFF". Range and text settings start at "0".
            settings += Setting(key.first, values.rfind("LIST:", 0) == 0 ? values.substr(5, values.find(',') - 5) : "0",
                                values);
        }
        // Fills the model up with FColorSetting10 to FColorSetting31, each a range setting at 5.
        for (int i = 0; i < 22; ++i) {
            settings += Setting("FColorSetting" + std::to_string(10 + i), "5", "RANGE:0,20");
        }
        settings += "</SettingsMap></Data>\n";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything reads it.
        std::ofstream(model + "/settings.xml") << settings;
        // The six format lists are present but empty.
        std::string formats = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Data>\n";
        for (const char* name : {"ValQL11R", "FmtQL1R", "ValQL12R", "ValQL1W1", "FmtQL1W", "ValQL1W2"}) {
            formats += std::string("<") + name + " type=\"List\" version=\"1.0\"/>\n";
        }
        std::ofstream(model + "/formats.xml") << formats + "</Data>\n";
        // The codes of ribbons 1 and 2 are the two choices of GRibbonType, between which the
        // set-value benchmarks switch; YMC and AUTO are not in that list. The + operators bind
        // tighter than <<, so the whole document is joined before it is written.
        std::ofstream(model + "/ribbons.xml")
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Data><RibbonItemList type=\"List\" version=\"1.0\">\n" +
                   Ribbon(1, "YMCKO", 1, true, "SIMPLEX_C") + Ribbon(2, "KBLACK", 0, false, "SIMPLEX_K") +
                   Ribbon(3, "YMC", 1, false, "SIMPLEX_C") + Ribbon(1004, "AUTO", 1, true, "SIMPLEX_C") +
                   "</RibbonItemList></Data>\n";
        namespace sp = platform::spooler;
        sp::DriverRecord driver;
        driver.name = "Bench Setting Driver";
        sp::PrinterRecord printer;
        printer.name = kPrinter;
        printer.driver = driver.name;
        printer.port = "BENCHSETTING:";
        // Added with |= so that attributes the record already has are kept.
        printer.attributes |= sp::kAttributeWorkOffline;
        // The driver and the port come before the printer because the printer record names both.
        // Each call returns 0 on success, and the first failure skips the rest and leaves ready_
        // false.
        ready_ = sp::AddDriverRecord(driver) == 0 &&
                 sp::AddPortRecord(
                     sp::PortRecord{"BENCHSETTING:", sp::kMonitorLocal, root_.Path() + "/bench.prn", ""}) == 0 &&
                 sp::AddPrinterRecord(printer) == 0;
    }

    bool Ready() const { return ready_; }
    // One context serves every manager made here, so a logger set on it is visible to all of them.
    BenchContext& Context() { return context_; }
    std::u16string ModelsFolder() const { return platform::Utf8ToUtf16(program_ + "/Models/"); }

    // A manager of the kind, initialised.
    std::unique_ptr<IServiceManager> Make(bool rules) {
        // Names and values pair up by position, so ConnectorsDescription is "QL1,RW", the same
        // connector text the bare benchmarks pass to KyvSetting_Create.
        const QStringList names = {"ConnectorsDescription", "SelectWriterDescription", "SelectReaderDescription",
                                   "SyncSelectWriterDescription"};
        const QStringList values = {"QL1,RW", "QL1", "QL1", "QL1"};
        // The plain service is built in both cases; with rules it becomes the inner service of the
        // rules manager, and the caller then holds only the outer one. The cast gives both arms of
        // the conditional a common type.
        auto* plain = new coreservices::SingleSettingServiceManager(&context_, names, values, nullptr);
        std::unique_ptr<IServiceManager> manager(
            rules ? static_cast<IServiceManager*>(
                        new coreservices::SingleSettingRules01ServiceManager(&context_, names, values, plain))
                  : plain);
        manager->Initialize();
        return manager;
    }

private:
    // Members are built in this order and destroyed in reverse: program_ needs the root's path,
    // config_ needs program_ and context_ points to config_. Reordering them would break the
    // constructor.
    kyvtest::TempMachineRoot root_;
    std::string program_;
    kyvbench::FolderConfig config_;
    BenchContext context_;
    bool ready_ = false;
};

// Built on the first call and shared from then on. Each benchmark calls Ready() before its loop,
// so the setup is never timed.
BenchMachine& Machine() {
    static BenchMachine machine;
    return machine;
}

// The parameters are copied to the heap because the message takes a pointer to the list.
QString Body(int method, const QStringList& parameters) {
    return serialization::WriteBodyText(BehaviorBodyMsg(1, method, new QStringList(parameters))).trimmed();
}

bool ChangePrinter(IServiceManager& manager) {
    QString answer;
    return manager.ExecuteRequest(
        Body(coreservices::M_CHANGEPRINTER, {kPrinter, "Models\\", "BenchModel", "ribbons.xml"}), {}, {}, answer);
}

// Even rounds write YMCKO and odd rounds KBLACK, so from round 1 on each write differs from the
// one before and is a real change.
bool SetRibbon(IServiceManager& manager, int round) {
    QString answer;
    return manager.ExecuteRequest(Body(coreservices::M_SETVALUE, {round % 2 != 0 ? "KBLACK" : "YMCKO"}), {"SettingKey"},
                                  {"GRibbonType"}, answer);
}

// The requests one operation sends to the single-setting service, itself included.
// The counter outlives the managers: a printer link made while counting keeps the logger it was given.
int InnerRequests(const std::function<bool()>& operation) {
    static CountingLogger counter;
    // The counter is shared by all calls, so it starts again from 0 for each operation.
    counter.requests = 0;
    Machine().Context().logger = &counter;
    operation();
    Machine().Context().logger = nullptr;
    return counter.requests;
}

void BM_ChangePrinter(benchmark::State& state) {
    if (!Machine().Ready()) {
        state.SkipWithError("the printer could not be made (run as an administrator)");
        return;
    }
    // The manager is made before the loop, so only the printer change is timed; each iteration
    // repeats it on the same manager.
    std::unique_ptr<IServiceManager> manager = Machine().Make(state.range(0) == 1);
    for (auto _ : state) {
        if (!ChangePrinter(*manager)) {
            state.SkipWithError("printer change failed");
            return;
        }
    }
    // Runs one more change after timing has ended. Both arguments reach this line, so the plain
    // run reports a count too.
    state.counters["inner_requests"] = InnerRequests([&] { return ChangePrinter(*manager); });
}
BENCHMARK(BM_ChangePrinter)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SetValue(benchmark::State& state) {
    if (!Machine().Ready()) {
        state.SkipWithError("the printer could not be made (run as an administrator)");
        return;
    }
    std::unique_ptr<IServiceManager> manager = Machine().Make(state.range(0) == 1);
    // The manager needs its printer and model before a value can be set; doing it here keeps that
    // cost out of the loop.
    if (!ChangePrinter(*manager)) {
        state.SkipWithError("printer change failed");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        if (!SetRibbon(*manager, round++)) {
            state.SkipWithError("set value failed");
            return;
        }
    }
    // Going on with the same round keeps the alternation: after 1000 iterations the last write was
    // round 999, KBLACK, and the counted one is round 1000, YMCKO.
    state.counters["inner_requests"] = InnerRequests([&] { return SetRibbon(*manager, round++); });
}
BENCHMARK(BM_SetValue)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_BareCreatePull(benchmark::State& state) {
    if (!Machine().Ready()) {
        state.SkipWithError("the printer could not be made (run as an administrator)");
        return;
    }
    // The text conversions are done once, outside the timed loop.
    const std::u16string folder = Machine().ModelsFolder();
    const std::u16string printer = platform::Utf8ToUtf16(kPrinter);
    for (auto _ : state) {
        KyvSettingHandle handle = KyvSetting_Create("QL1,RW", printer.c_str(), u"BenchModel", folder.c_str(), nullptr);
        if (handle == nullptr || KyvSetting_Pull(handle) != 1) {
            KyvSetting_Delete(handle);
            state.SkipWithError("create or pull failed");
            return;
        }
        // Deleting inside the loop makes the release part of the measured time and keeps handles
        // from piling up.
        KyvSetting_Delete(handle);
    }
}
BENCHMARK(BM_BareCreatePull)->Unit(benchmark::kMicrosecond);

void BM_BareSetValue(benchmark::State& state) {
    if (!Machine().Ready()) {
        state.SkipWithError("the printer could not be made (run as an administrator)");
        return;
    }
    const std::u16string folder = Machine().ModelsFolder();
    const std::u16string printer = platform::Utf8ToUtf16(kPrinter);
    // One pulled handle serves the whole loop, so creating and pulling are not timed.
    KyvSettingHandle handle = KyvSetting_Create("QL1,RW", printer.c_str(), u"BenchModel", folder.c_str(), nullptr);
    if (handle == nullptr || KyvSetting_Pull(handle) != 1) {
        KyvSetting_Delete(handle);
        state.SkipWithError("create or pull failed");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        // The same alternation as in SetRibbon, so both benchmarks write the same sequence of
        // values.
        if (KyvSetting_SetValue(handle, "GRibbonType", round++ % 2 != 0 ? "KBLACK" : "YMCKO") != 1) {
            state.SkipWithError("set value failed");
            // Leaves the loop rather than the function, so that the handle is still deleted below.
            break;
        }
    }
    KyvSetting_Delete(handle);
}
BENCHMARK(BM_BareSetValue)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Turned off before any benchmark runs, so that the library's log is not part of the timings.
    KyvBase_DisableLog();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
