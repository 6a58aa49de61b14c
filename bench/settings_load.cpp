// Loading a printer model's descriptions as a settings handle does when it is created: "settings.xml" with
// about 300 settings, and the value formatters of the printer, driver, user-interface and registry connectors
// from "formats.xml" and "registry_map.xml". The model folder is generated in a temporary folder.
#include "KyvBase.h"
#include "Setting/ConnectorDescriptor.h"
#include "SettingsCollection/MapFileCache.h"
#include "SettingsCollection/MapFileLoader.h"
#include "ValueFormattor/FactoryValueFormattor.h"

#include "TempMachineRoot.h"
#include "platform/Text.h"

#include "RunTable.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using KyvSettingInternal::ConnectorDescriptor;
using KyvSettingInternal::FactoryValueFormattor;
using KyvSettingInternal::MapFileCache;
using KyvSettingInternal::MapFileLoader;

namespace {

// One setting count drives the whole model: 300 items in settings.xml, lists of 320 (kSettings +
// 20), 100 (a third) and 75 (a quarter) entries in the map files, and the size that
// BM_LoadSettingsXml expects back.
constexpr int kSettings = 300;

// The text goes in unescaped, so names and texts must not contain markup characters such as "<" or
// "&".
std::string Str(const std::string& name, const std::string& text) {
    return "<" + name + " type=\"String\" version=\"1.0\">" + text + "</" + name + ">";
}

// Starting at 1000 keeps the number at four digits: i = 0 gives "ISetting1000" and i = 299 gives
// "ISetting1299".
std::string Key(int i) {
    return "ISetting" + std::to_string(1000 + i);
}

// One setting of every fourth kind: RANGE, LIST, TEXT, BLOB.
std::string SettingItem(int i) {
    // Indexed by the same i % 4 as the switch below, so the order of the two must stay in step:
    // RANGE settings get "DRV;PRN", LIST "DRV", TEXT "QL1,UISettings" and BLOB "REG,Blob".
    static const char* const kCompatibility[] = {"DRV;PRN", "DRV", "QL1,UISettings", "REG,Blob"};
    std::string values;
    std::string value;
    switch (i % 4) {
    case 0:
        values = "RANGE:0,100";
        // The remainder of 101 keeps the value within RANGE:0,100 with both ends possible: i = 100
        // gives 100 and i = 204 gives 2.
        value = std::to_string(i % 101);
        break;
    case 1:
        values = "LIST:0,1,2,3,4,5";
        // A remainder of 6 is always one of the six listed values. Since this case sees only i =
        // 1, 5, 9, 13 and so on, the values that occur are 1, 5 and 3.
        value = std::to_string(i % 6);
        break;
    case 2:
        values = "TEXT";
        value = "Text of setting " + std::to_string(i);
        break;
    default:
        values = "BLOB";
        value = "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=";
        break;
    }
    // The kind repeats every 4 items and "bound" every 3, so the pattern of both repeats every 12.
    // Item 150 is a TEXT setting with the value "Text of setting 150", and as 150 is divisible by
    // 3 its "bound" is "false".
    return "\t\t<item type=\"Pair\" version=\"1.0\">\n\t\t\t" + Str("key", Key(i)) +
           "\n\t\t\t<value type=\"SettingData\" version=\"1.0\">\n\t\t\t\t" + Str("value", value) + "\n\t\t\t\t" +
           Str("bound", i % 3 == 0 ? "false" : "true") +
           "\n\t\t\t\t<type type=\"SettingType\" version=\"1.0\">\n\t\t\t\t\t" +
           Str("compatibility", kCompatibility[i % 4]) + "\n\t\t\t\t\t" + Str("values", values) + "\n\t\t\t\t\t" +
           Str("enable", "true") + "\n\t\t\t\t</type>\n\t\t\t</value>\n\t\t</item>\n";
}

// The entry number is appended to both prefixes without padding: with the prefix "ISetting1",
// entry 7 gets the key "ISetting17" and entry 150 "ISetting1150". With zero entries the result is
// an empty list element.
std::string List(const std::string& name, int entries, const std::string& keyPrefix, const std::string& valuePrefix) {
    std::string text = "\t<" + name + " type=\"List\" version=\"1.0\">\n";
    for (int i = 0; i < entries; ++i) {
        text += "\t\t<item type=\"Pair\" version=\"1.0\">" + Str("key", keyPrefix + std::to_string(i)) +
                Str("value", valuePrefix + std::to_string(i)) + "</item>\n";
    }
    return text + "\t</" + name + ">\n";
}

// Owns the generated folder: the constructor writes the three files and the destructor deletes the
// tree. A copy would name the same folder and delete it a second time, so the benchmarks work on
// the one instance behind TheModel.
class Model {
public:
    // The folder is made in the initialiser list because Write needs folder_ from the first file
    // on.
    Model() : folder_(kyvtest::MakeTempFolder("kyvbench.")) {
        std::string settings =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Data>\n\t<SettingsMap type=\"List\" version=\"1.0\">\n";
        for (int i = 0; i < kSettings; ++i) {
            settings += SettingItem(i);
        }
        Write("settings.xml", settings + "\t</SettingsMap>\n</Data>\n");

        // Each connector translates every key and a few values, and formats a third of the keys.
        std::string formats = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Data>\n";
        // Three connectors with two directions of three lists give 18 lists. Each direction holds
        // 320 + 100 + 20 = 440 entries, so formats.xml has 2640 in all.
        for (const char* prefix : {"Prn", "Drv", "QL1"}) {
            std::string p = prefix;
            // The writer's lists put the direction letter elsewhere for the driver and the interface.
            bool ql1 = p == "QL1";
            bool drv = p == "Drv";
            // Entries 0 to 2 are the reading lists and 3 to 5 the writing ones, each group in the
            // order first values, formats, second values. The loop below picks by position, so
            // this order must hold. For the printer entry 3 is "ValPrn1W", for the driver
            // "ValDrvW1".
            const std::string lists[6] = {"Val" + p + "1R", "Fmt" + p + "R",
                                          "Val" + p + "2R", drv || ql1 ? "Val" + p + "W1" : "Val" + p + "1W",
                                          "Fmt" + p + "W",  drv || ql1 ? "Val" + p + "W2" : "Val" + p + "2W"};
            for (int direction = 0; direction < 2; ++direction) {
                formats += List(lists[direction * 3], kSettings + 20, "ISetting1", p + "Name");
                // List puts the entry number after the last semicolon, so entry 4 of the printer
                // has the key "ISetting14" and the value "PrnCmd;%s;4".
                formats += List(lists[direction * 3 + 1], kSettings / 3, "ISetting1", p + "Cmd;%s;");
                // Here the command prefix is the key instead: "PrnCmd;0" to "PrnCmd;19", with the
                // values "Answer0" to "Answer19".
                formats += List(lists[direction * 3 + 2], 20, p + "Cmd;", "Answer");
            }
        }
        Write("formats.xml", formats + "</Data>\n");
        // The registry connector has a file of its own with 75 entries, from "ISetting10" with
        // "Blob0" to "ISetting174" with "Blob74".
        Write("registry_map.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Data>\n" +
                                      List("RegistryMap", kSettings / 4, "ISetting1", "Blob") + "</Data>\n");
    }
    // The one instance is a function-local static, so this runs at program exit, after the
    // benchmarks and the closing table.
    ~Model() { kyvtest::RemoveTree(folder_); }

    // The loaders take the folder as UTF-16, while Path gives the UTF-8 form that fopen takes.
    std::u16string Folder() const { return platform::Utf8ToUtf16(folder_); }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

private:
    // The stream closes on return, so the text is flushed before a loader opens the file.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream file(folder_ + "/" + name, std::ios::trunc);
        file << text;
    }

    std::string folder_;
};

// The model is generated on the first call and shared from then on. The benchmarks that load from
// the folder call this before their timing loops, which keeps the generation out of their times.
const Model& TheModel() {
    static Model model;
    return model;
}

void BM_LoadSettingsXml(benchmark::State& state) {
    std::u16string folder = TheModel().Folder();
    for (auto _ : state) {
        auto settings = MapFileLoader::LoadSettingsMap(folder, "settings.xml", "SettingsMap");
        // The null test must come first, as size() reads the result. The count must be exactly
        // 300, one for each generated item, so a partial load fails the run instead of passing as
        // a fast one.
        if (settings == nullptr || settings->size() != static_cast<size_t>(kSettings)) {
            state.SkipWithError("settings.xml did not load");
            return;
        }
        benchmark::DoNotOptimize(settings);
    }
    state.counters["settings"] = kSettings;
}
BENCHMARK(BM_LoadSettingsXml)->Unit(benchmark::kMillisecond);

// The formatters a handle with PRN, DRV, QL1 and REG connectors builds, one reader and one writer each, made
// by build(type, reading); false when one did not build.
template <typename Build> bool BuildEightFormatters(Build build) {
    const int types[] = {ConnectorDescriptor::kPrinter, ConnectorDescriptor::kDriver,
                         ConnectorDescriptor::kUserInterface, ConnectorDescriptor::kRegistry};
    // Four connector types with two directions make the 8 that both callers report as their
    // "formatters" counter; a change here has to reach those counters too. The first null result
    // ends the walk, and the rest are not built.
    for (int type : types) {
        for (bool reading : {true, false}) {
            auto formattor = build(type, reading);
            if (formattor == nullptr) {
                return false;
            }
            benchmark::DoNotOptimize(formattor);
        }
    }
    return true;
}

// Each formatter reading and parsing its file.
void BM_BuildFormatters(benchmark::State& state) {
    std::u16string folder = TheModel().Folder();
    for (auto _ : state) {
        // Passing the folder instead of a MapFileCache gives the calls nothing to share, which is
        // the difference to BM_BuildFormattersOfOneHandle.
        auto build = [&](int type, bool reading) { return FactoryValueFormattor::Build(folder, type, reading); };
        if (!BuildEightFormatters(build)) {
            state.SkipWithError("a formatter did not build");
            return;
        }
    }
    state.counters["formatters"] = 8;
}
BENCHMARK(BM_BuildFormatters)->Unit(benchmark::kMillisecond);

// The same formatters as a settings handle builds them: one parse of each file for all of them.
void BM_BuildFormattersOfOneHandle(benchmark::State& state) {
    std::u16string folder = TheModel().Folder();
    for (auto _ : state) {
        // Created inside the loop so that each iteration starts with a new cache, as a new handle
        // would. Moved outside, later iterations could profit from files parsed in earlier ones.
        MapFileCache files(folder);
        auto build = [&](int type, bool reading) { return FactoryValueFormattor::Build(files, type, reading); };
        if (!BuildEightFormatters(build)) {
            state.SkipWithError("a formatter did not build");
            return;
        }
    }
    state.counters["formatters"] = 8;
}
BENCHMARK(BM_BuildFormattersOfOneHandle)->Unit(benchmark::kMillisecond);

// The bare baseline: "formats.xml" and "registry_map.xml" read into memory once each, without parsing.
void BM_ReadMapFiles(benchmark::State& state) {
    // The 64 KB buffer is allocated once, outside the timing.
    std::vector<char> chunk(1 << 16);
    for (auto _ : state) {
        size_t total = 0;
        for (const char* name : {"formats.xml", "registry_map.xml"}) {
            FILE* f = std::fopen(TheModel().Path(name).c_str(), "rb");
            size_t n = 0;
            std::string text;
            // A file that did not open skips the loop and adds nothing to the total. The loop ends
            // when fread returns 0, at the end of the file or on an error.
            while (f != nullptr && (n = std::fread(chunk.data(), 1, chunk.size(), f)) > 0) {
                text.append(chunk.data(), n);
            }
            if (f != nullptr) {
                std::fclose(f);
            }
            total += text.size();
            benchmark::DoNotOptimize(text.data());
        }
        // Both files add to the total, so this triggers only when neither gave a single byte.
        if (total == 0) {
            state.SkipWithError("the map files did not read");
            return;
        }
    }
}
BENCHMARK(BM_ReadMapFiles)->Unit(benchmark::kMillisecond);

// Loads the settings and builds three formatters, each from the folder without a shared cache:
// both directions of the driver and the reading one of the printer. PrintRatios does not use this
// time.
void BM_LoadModel(benchmark::State& state) {
    std::u16string folder = TheModel().Folder();
    for (auto _ : state) {
        auto settings = MapFileLoader::LoadSettingsMap(folder, "settings.xml", "SettingsMap");
        auto reader = FactoryValueFormattor::Build(folder, ConnectorDescriptor::kDriver, true);
        auto writer = FactoryValueFormattor::Build(folder, ConnectorDescriptor::kDriver, false);
        auto printer = FactoryValueFormattor::Build(folder, ConnectorDescriptor::kPrinter, true);
        benchmark::DoNotOptimize(settings);
        benchmark::DoNotOptimize(reader);
        benchmark::DoNotOptimize(writer);
        benchmark::DoNotOptimize(printer);
    }
}
BENCHMARK(BM_LoadModel)->Unit(benchmark::kMillisecond);

// The formatter is built once before the loop, so just the Format call is timed.
void BM_FormatValue(benchmark::State& state) {
    auto formattor = FactoryValueFormattor::Build(TheModel().Folder(), ConnectorDescriptor::kPrinter, false);
    std::string value = "1";
    for (auto _ : state) {
        // The key is entry 150 of the 320-entry lists. The 100-entry format lists end at
        // "ISetting199" and do not hold it.
        benchmark::DoNotOptimize(formattor->Format("ISetting1150", &value));
    }
}
BENCHMARK(BM_FormatValue);

// The names must match the registered functions, and the three runs use milliseconds, as the
// column heading says. With a read of 0.5 ms, 20 ms for separate parses prints as 40.0 and 5 ms
// for shared ones as 10.0.
void PrintRatios(const kyvbench::RunTable& runs) {
    const double read = runs.Time("BM_ReadMapFiles");
    const double each = runs.Time("BM_BuildFormatters");
    const double handle = runs.Time("BM_BuildFormattersOfOneHandle");
    std::printf("\nThe 8 formatters of a handle against a plain read of their two files (%.3f ms)\n", read);
    std::printf("%-34s %10s %12s\n", "", "ms", "/ read");
    std::printf("%-34s %10.3f %12.1f\n", "each formatter parsing its file", each, kyvbench::Ratio(each, read));
    std::printf("%-34s %10.3f %12.1f\n", "one parse of each file", handle, kyvbench::Ratio(handle, read));
}

} // namespace

int main(int argc, char** argv) {
    // No registry switch is read and no line written while measuring.
    KyvBase_DisableLog();
    return kyvbench::RunAndPrint(argc, argv, PrintRatios);
}
