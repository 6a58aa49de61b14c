// What a settings handle costs its callers: KyvSetting_Create (loading "settings.xml" with 300 settings and the
// connectors' value formatters) followed by KyvSetting_Pull from a spooler printer whose "QLSettings" and
// "UISettings" hold every setting, then KyvSetting_Delete. The model folder and the printer live in a private
// machine root made for the run (the run needs an administrator, as the tests do).
//   BM_CreateAndPull/0   the driver reader selected ("DRV,RW;QL1,R*;VAR,R"): 240 driver settings read
//   BM_CreateAndPull/1   the composite selected: the 60 user-interface settings read through its member
//   BM_PushAll           one buffered push of the 240 driver settings (read-modify-write of "QLSettings")
#include "KyvBase.h"
#include "KyvSetting.h"

#include "TempMachineRoot.h"
#include "platform/PrinterApi.h"
#include "platform/Spooler.h"
#include "platform/Text.h"

#include <benchmark/benchmark.h>
#include <fstream>
#include <sys/stat.h>
#include <memory>
#include <string>

namespace {

// Settings are numbered 0 to 299 in one run, and Key, Setting and the loops below all split that
// run here: indexes under 240 are driver settings, the last 60 user-interface ones. The probe
// "UISetting1240" in BM_CreateAndPull is index 240, the first past the split, so raising this
// number leaves the probe without a setting.
constexpr int kDriverSettings = 240;
constexpr int kUserInterfaceSettings = 60;
constexpr const char* kPrinter = "Bench Card Printer";
constexpr const char* kConnectors = "DRV,RW;QL1,R*;VAR,R";

// The text goes in unescaped, so callers must pass nothing that XML reserves, such as '<' or '&'.
std::string Str(const std::string& name, const std::string& text) {
    return "<" + name + " type=\"String\" version=\"1.0\">" + text + "</" + name + ">";
}

std::string Item(const std::string& key, const std::string& value) {
    return "\t\t<item type=\"Pair\" version=\"1.0\">" + Str("key", key) + Str("value", value) + "</item>\n";
}

// Adding 1000 keeps the number four digits wide: index 0 gives "ISetting1000", index 240 gives
// "UISetting1240".
std::string Key(int i) {
    return (i < kDriverSettings ? "ISetting" : "UISetting") + std::to_string(1000 + i);
}

// The kind of allowed values cycles with the index: 0 gets a range, 1 a list, 2 free text, 3 a
// range again. Index 0 being "RANGE:0,100" matters to BM_PushAll, whose "10" and "20" both lie
// inside it.
std::string Setting(int i) {
    bool driver = i < kDriverSettings;
    std::string values = i % 3 == 0 ? "RANGE:0,100" : (i % 3 == 1 ? "LIST:0,1,2,3" : "TEXT");
    return "\t\t<item type=\"Pair\" version=\"1.0\">" + Str("key", Key(i)) +
           "<value type=\"SettingData\" version=\"1.0\">" + Str("value", "1") + Str("bound", "true") +
           "<type type=\"SettingType\" version=\"1.0\">" + Str("compatibility", driver ? "DRV;DRVP" : "QL1") +
           Str("values", values) + Str("enable", "true") + "</type></value></item>\n";
}

// The constructor does all the work: it writes the model's two files, adds the spooler records,
// then stores both lists on the printer. A failed record or store does not throw but leaves ready_
// false, so a benchmark has to ask Ready() before it uses the printer.
class BenchMachine {
public:
    BenchMachine() {
        folder_ = root_.Path() + "/models";
        std::string model = folder_ + "/BenchModel";
        std::string settings =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Data>\n\t<SettingsMap type=\"List\" version=\"1.0\">\n";
        for (int i = 0; i < kDriverSettings + kUserInterfaceSettings; ++i) {
            settings += Setting(i);
        }
        settings += "\t</SettingsMap>\n</Data>\n";
        // The driver renames every key ("ISetting1000" -> "Drv1000") and words the values.
        std::string rename, back, values, words;
        // The two lists are inverses: rename goes into the write formatter "ValDrvW1", back into
        // the read formatter "ValDrv1R". A key missing from one of them would be translated in one
        // direction only.
        for (int i = 0; i < kDriverSettings; ++i) {
            rename += Item(Key(i), "Drv" + std::to_string(1000 + i));
            back += Item("Drv" + std::to_string(1000 + i), Key(i));
        }
        // Covers "0" to "3", the same four wordings that the stored driver list below produces
        // with i % 4.
        for (int v = 0; v < 4; ++v) {
            values += Item("V" + std::to_string(v), std::to_string(v));
            words += Item(std::to_string(v), "V" + std::to_string(v));
        }
        auto list = [](const std::string& name, const std::string& items) {
            return "\t<" + name + " type=\"List\" version=\"1.0\">\n" + items + "\t</" + name + ">\n";
        };
        std::string formats = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Data>\n" +
                              list("ValDrvW1", rename + words) + list("FmtDrvW", "") + list("ValDrvW2", "") +
                              list("ValDrv1R", back + values) + list("FmtDrvR", "") + list("ValDrv2R", "");
        // These lists stay empty because the user-interface settings are stored under their own
        // keys and plain values, so there is nothing to translate.
        for (const char* name : {"ValQL11R", "FmtQL1R", "ValQL12R", "ValQL1W1", "FmtQL1W", "ValQL1W2"}) {
            formats += list(name, "");
        }
        formats += "</Data>\n";
        ::mkdir(folder_.c_str(), 0770);
        ::mkdir(model.c_str(), 0770);
        // Each stream is a temporary, so its file is flushed and closed when the statement ends,
        // before any settings handle can read it. Both folders must exist by now, as an ofstream
        // creates none.
        std::ofstream(model + "/settings.xml") << settings;
        std::ofstream(model + "/formats.xml") << formats;

        namespace sp = platform::spooler;
        sp::DriverRecord driver;
        driver.name = "Bench Driver";
        sp::PrinterRecord printer;
        printer.name = kPrinter;
        printer.driver = driver.name;
        printer.port = "BENCHFILE:";
        printer.attributes |= sp::kAttributeWorkOffline;
        // The printer record names the driver and the port, so it is added last; the first failure
        // stops the chain.
        ready_ =
            sp::AddDriverRecord(driver) == 0 &&
            sp::AddPortRecord(sp::PortRecord{"BENCHFILE:", sp::kMonitorLocal, root_.Path() + "/bench.prn", ""}) == 0 &&
            sp::AddPrinterRecord(printer) == 0;
        // Every setting stored, as a driver and a user interface would have left them.
        std::string driverList, uiList;
        // Name and value are separate NUL-terminated strings: index 5 appends "Drv1005", NUL,
        // "V1", NUL. The NUL is added as a char because one inside a string literal would end the
        // text there.
        for (int i = 0; i < kDriverSettings; ++i) {
            driverList += "Drv" + std::to_string(1000 + i) + '\0' + "V" + std::to_string(i % 4) + '\0';
        }
        for (int i = kDriverSettings; i < kDriverSettings + kUserInterfaceSettings; ++i) {
            uiList += Key(i) + '\0' + "2" + '\0';
        }
        // The extra NUL closes the REG_MULTI_SZ list. Nothing is stored when the printer could not
        // be added, since ready_ is tested first.
        ready_ = ready_ && Store("QLSettings", driverList + '\0') && Store("UISettings", uiList + '\0');
    }

    bool Ready() const { return ready_; }
    std::u16string Folder() const { return platform::Utf8ToUtf16(folder_); }

private:
    // Returns true only when the write reports 0, and closes the handle on either outcome. The
    // size comes from list.size(), which counts the embedded NULs; a strlen would stop after the
    // first name.
    bool Store(const char* value, const std::string& list) {
        platform::PRINTER_DEFAULTSA defaults = {nullptr, nullptr, platform::PRINTER_ALL_ACCESS};
        platform::PrinterHandle handle = nullptr;
        if (!platform::OpenPrinterA(kPrinter, &handle, &defaults)) {
            return false;
        }
        bool ok = platform::SetPrinterDataExA(handle, "DsUser", value, platform::REG_MULTI_SZ,
                                              reinterpret_cast<const uint8_t*>(list.data()),
                                              static_cast<uint32_t>(list.size())) == 0;
        platform::ClosePrinter(handle);
        return ok;
    }

    kyvtest::TempMachineRoot root_;
    std::string folder_;
    bool ready_ = false;
};

// Built on the first call, which comes before a benchmark's timed loop, and then shared by both
// benchmarks and by the repeated calls the benchmark library makes to settle its iteration count.
BenchMachine& Machine() {
    static BenchMachine machine;
    return machine;
}

void BM_CreateAndPull(benchmark::State& state) {
    if (!Machine().Ready()) {
        state.SkipWithError("the printer could not be made (run as an administrator)");
        return;
    }
    const std::u16string folder = Machine().Folder();
    const std::u16string printer = platform::Utf8ToUtf16(kPrinter);
    const bool composite = state.range(0) == 1;
    // Each probe is a key from the store that this run reads: index 240 from "UISettings", index 1
    // from "QLSettings".
    const char* probe = composite ? "UISetting1240" : "ISetting1001";
    for (auto _ : state) {
        KyvSettingHandle handle =
            KyvSetting_Create(kConnectors, printer.c_str(), u"BenchModel", folder.c_str(), nullptr);
        // The reader has to be selected before the pull for the pull to go through it. The value
        // lookup comes last and catches a pull that reports 1 but leaves the probe without a
        // value.
        if (handle == nullptr || (composite && KyvSetting_SelectReader(handle, "VAR") != 1) ||
            KyvSetting_Pull(handle) != 1 || KyvSetting_GetValue(handle, probe) == nullptr) {
            KyvSetting_Delete(handle);
            state.SkipWithError("create or pull failed");
            return;
        }
        KyvSetting_Delete(handle);
    }
    // Reports 300 for both arguments: the size of the model, not the number of settings that run
    // reads.
    state.counters["settings"] = kDriverSettings + kUserInterfaceSettings;
}
BENCHMARK(BM_CreateAndPull)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PushAll(benchmark::State& state) {
    if (!Machine().Ready()) {
        state.SkipWithError("the printer could not be made (run as an administrator)");
        return;
    }
    const std::u16string folder = Machine().Folder();
    const std::u16string printer = platform::Utf8ToUtf16(kPrinter);
    // Created and pulled once outside the loop, so the timing covers only setting a value and
    // pushing.
    KyvSettingHandle handle = KyvSetting_Create(kConnectors, printer.c_str(), u"BenchModel", folder.c_str(), nullptr);
    if (handle == nullptr || KyvSetting_Pull(handle) != 1) {
        KyvSetting_Delete(handle);
        state.SkipWithError("create or pull failed");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        // Round 0 sets "20", round 1 "10", round 2 "20" again, so each push carries a value
        // different from the one before.
        KyvSetting_SetValue(handle, "ISetting1000", (round++ % 2) != 0 ? "10" : "20");
        if (KyvSetting_Push(handle) != 1) {
            state.SkipWithError("push failed");
            break;
        }
    }
    KyvSetting_Delete(handle);
}
BENCHMARK(BM_PushAll)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // No registry switch is read and no line written while measuring.
    KyvBase_DisableLog();
    benchmark::Initialize(&argc, argv);
    // The printer and model are made only if a benchmark that needs them is selected to run;
    // listing the benchmarks creates nothing.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
