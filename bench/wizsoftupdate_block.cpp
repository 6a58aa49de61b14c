// A firmware "Df" block (ESC "Df;n;" data ";" XOR CR ".") of 1, 4 and 8 MiB written in one call and its "OK" read,
// through the broker layer (QLSCommLayer, 1024-byte SDK records on the centre's pipe) beside the direct layer
// (PortmemCommLayer) in the same run: MB/s and the peak resident size grown during the send against the
// block's size. The broker runs in this process as in bench_wizard; the emulator and the spooler printer
// live in a private machine root made for the run. Ratios are printed after the table.
#include "ComSession/FactoryBidiComManager.h"
#include "ExtCom/FactoryExtComManager.h"
#include "AppParam/IAppParamManager.h"
#include "Printer/PrinterInstance.h"
#include "UnavailableSettingLibrary.h"
#include "StatusManager/IStatusManager.h"
#include "StatusReader/FactoryStatusReaderManager.h"
#include "Utility/TextUtility.h"

#include "PortmemCommLayer.h"
#include "QLSCommLayer.h"

#include "RunTable.h"
#include "TempMachineRoot.h"
#include "emulator/EmulatorProcess.h"
#include "platform/Event.h"
#include "platform/Spooler.h"
#include "platform/Text.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kPrinter = "Bench Duvo";
constexpr const char* kOfflinePrinter = "Bench Duvo Offline";
constexpr const char* kPrinterId = "00112233445566778899AABBCCDDEEFF00112233";
constexpr const char* kOfflineId = "FFEEDDCCBBAA99887766554433221100FFEEDDCC";

class OfferingStatusManager : public quillon::IStatusManager {
public:
    int32_t Initialize(quillon::PrinterInstance*, quillon::IStatusNotifier*, quillon::IStatusReaderManager*,
                       quillon::IPrinterEventManager*, quillon::IBidiCom*) override {
        return 1;
    }
    int32_t RequestStop() override { return 1; }
    void GetStatus(quillon::ComRequest*, quillon::PrinterStatus*, int32_t, int32_t) override {}
    int32_t CheckPrinterStatus(quillon::ComRequest*, const int32_t*, uint32_t) override { return 1; }
    void SetPendingRequest(int32_t) override {}
};

class FixedParams : public quillon::IAppParamManager {
public:
    bool Initialize(const utility::DataMapW&) override { return true; }
    quillon::AppParam GetAppParam() const override { return quillon::AppParam(); }
};

std::map<std::string, long> g_peakKb;

long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stol(line.substr(std::string(field).size() + 1));
        }
    }
    return 0;
}

// The block the firmware pages send for size bytes of data.
std::vector<char> Block(size_t size) {
    std::vector<char> data(size);
    uint8_t checksum = 0;
    for (size_t i = 0; i < size; ++i) {
        data[i] = static_cast<char>((i * 2654435761u) >> 24);
        checksum ^= static_cast<uint8_t>(data[i]);
    }
    std::string block = "\x1b"
                        "Df;" +
                        std::to_string(size) + ";";
    block.append(data.data(), size);
    block += ';';
    block += static_cast<char>(checksum);
    block += "\r.";
    return std::vector<char>(block.begin(), block.end());
}

template <typename Layer> void SendBlock(benchmark::State& state, Layer& layer, const char* name) {
    const size_t size = static_cast<size_t>(state.range(0)) << 20;
    layer.SetTimeout(120000);
    if (!layer.Open(kPrinter)) {
        state.SkipWithError("open failed");
        return;
    }
    long peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<char> block = Block(size);
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = StatusKb("VmRSS:");
        state.ResumeTiming();
        char reply[512] = {};
        uint32_t count = 0;
        if (!layer.Write(block.data(), static_cast<uint32_t>(block.size())) ||
            !layer.Read(reply, sizeof reply, &count) || std::strncmp(reply, "OK", 3) != 0) {
            state.SkipWithError("block refused");
            break;
        }
        peak = std::max(peak, StatusKb("VmHWM:") - before);
    }
    layer.Close();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    state.counters["peak_rss_growth_kb"] = static_cast<double>(peak);
    g_peakKb[std::string(name) + "/" + std::to_string(state.range(0))] = peak;
}

void BlockThroughQLSCommLayer(benchmark::State& state) {
    wizard::QLSCommLayer layer(nullptr, "", 1, 0, 0, 0, 0);
    SendBlock(state, layer, "QLS");
}
BENCHMARK(BlockThroughQLSCommLayer)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BlockThroughPortmemLayer(benchmark::State& state) {
    wizard::PortmemCommLayer layer(nullptr, nullptr, 0);
    SendBlock(state, layer, "Portmem");
}
BENCHMARK(BlockThroughPortmemLayer)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

bool RegisterPrinters(const std::string& address) {
    namespace spl = platform::spooler;
    spl::DriverRecord driver;
    driver.name = "Kyvern Duvo Card Printer";
    spl::PortRecord port;
    port.name = "IP_BENCH";
    port.monitor = spl::kMonitorTcp;
    port.address = address;
    if (spl::AddDriverRecord(driver) != 0 || spl::AddPortRecord(port) != 0) {
        return false;
    }
    for (const auto& [name, id] : {std::make_pair(kPrinter, kPrinterId), std::make_pair(kOfflinePrinter, kOfflineId)}) {
        spl::PrinterRecord printer;
        printer.name = name;
        printer.driver = driver.name;
        printer.port = port.name;
        spl::PrinterDataValue value;
        value.key = "DsUser";
        value.name = "PrinterID";
        value.type = 1;
        value.data = platform::Utf16ToBytes(platform::Utf8ToUtf16(id), true);
        if (spl::AddPrinterRecord(printer) != 0 || spl::SetPrinterDataValue(name, value) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kyvtest::TempMachineRoot root;
    kyvemu::EmulatorProcess emulator;
    if (!emulator.Start()) {
        std::fprintf(stderr, "emulator: %s\n", emulator.LastError().c_str());
        return 1;
    }
    if (!RegisterPrinters(emulator.Address())) {
        std::fprintf(stderr, "spooler refused the printers\n");
        return 1;
    }
    quillon::PrinterInfo info;
    info.driverType = 3;
    info.portName = u"IP_BENCH";
    info.portType = quillon::kPortTypeTcpIp;
    info.supervisionFlag = 0x800;
    quillon::UnavailableSettingLibrary settings;
    quillon::PrinterInstance instance(info, utility::ToWideString(kPrinter), nullptr, utility::ToWideString(kPrinterId),
                                      settings,
                                      quillon::RibbonListBuilder([](const std::wstring&) { return nullptr; }));
    FixedParams params;
    auto reader = quillon::FactoryStatusReaderManager::Build(nullptr, &params);
    if (!reader || reader->Initialize(&instance) != 1) {
        std::fprintf(stderr, "status reader\n");
        return 1;
    }
    auto com = quillon::FactoryBidiComManager::Build(quillon::kBidiComSessionManager, &instance, nullptr, reader.get());
    com->EnableCommunication(nullptr, 1);
    auto supervision = platform::Event::Create(std::string("Local\\SUPENABLED") + kPrinterId, true, false);
    auto offline = platform::Event::Create(std::string("Local\\OFFLINE") + kPrinterId, true, false);
    OfferingStatusManager status;
    auto broker = quillon::FactoryExtComManager::Build(
        nullptr, utility::ToWideString(std::string("\\\\.\\pipe\\ExtCom") + kPrinterId));
    if (!broker || broker->Initialize(&instance, com.get(), &status, nullptr) != 1) {
        std::fprintf(stderr, "broker\n");
        return 1;
    }
    kyvbench::RunAndPrint(argc, argv, [](const kyvbench::RunTable& table) {
        for (int mib : {1, 4, 8}) {
            const std::string suffix = "/" + std::to_string(mib) + "/iterations:3/real_time";
            const double qls = table.BytesPerSecond("BlockThroughQLSCommLayer" + suffix) / 1e6;
            const double direct = table.BytesPerSecond("BlockThroughPortmemLayer" + suffix) / 1e6;
            const long qlsPeak = g_peakKb["QLS/" + std::to_string(mib)];
            const long directPeak = g_peakKb["Portmem/" + std::to_string(mib)];
            std::printf("%d MiB: broker %.1f MB/s, direct %.1f MB/s (%.2f); peak growth broker %ld KiB (%.2f x size), "
                        "direct %ld KiB (%.2f x size)\n",
                        mib, qls, direct, kyvbench::Ratio(qls, direct), qlsPeak, qlsPeak / (mib * 1024.0), directPeak,
                        directPeak / (mib * 1024.0));
        }
    });
    broker.reset();
    com.reset();
    reader.reset();
    return 0;
}
