// The whole identity read of the centre service (34 printer commands on an open session, the spooler's port,
// and optionally the publication of the 35 identity items in the printer data) against the printer emulator
// answering at once, beside the same 34 commands sent one after the other through portmem alone: the
// difference is what the session manager (its status check before each write, spaced by the status reader's
// "SRMMTVP" milliseconds, the benchmark argument; 100 is the service's default) and the exchange's checks cost
// over the round trips.
// The emulator and a spooler printer on its address live in a private machine root for the whole run.
#include "AppParam/IAppParamManager.h"
#include "ComSession/FactoryBidiComManager.h"
#include "Printer/PrinterInstance.h"
#include "PrinterInfo/PrinterInfoReaders.h"
#include "PrinterInfo/PrinterInfoServices.h"
#include "UnavailableSettingLibrary.h"
#include "StatusReader/FactoryStatusReaderManager.h"

#include "TempMachineRoot.h"
#include "emulator/EmulatorProcess.h"
#include "platform/Spooler.h"
#include "platform/WinError.h"
#include "portmem.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr const char* kPrinter = "Bench Printer";
constexpr const char16_t* kPrinterW = u"Bench Printer";

// The identity read's commands in the order it sends them.
const char* const kIdentityCommands[] = {
    "Rzp",        "Rsn",        "Rfv",        "Rpws",   "Rtp;a",     "Rkn",    "Rehn",     "Rip",       "Rmac;2",
    "Rmip",       "Rip;1",      "Renm",       "Regw",   "Rews",      "Rstc;4", "Rstc;0",   "Rstc;1",    "Rksn",
    "Rflo;m",     "Rmoo;m",     "Rcpu",       "Rauth",  "Rwifi;all", "Rvtods", "Clcd;Rfv", "Clcd;Rbmp", "Clam;1;Rfv",
    "Clam;2;Rfv", "Clam;1;Rsn", "Clam;2;Rsn", "Rstc;3", "Rstc;2",    "Rco;cl", "Rco;gcl"};

class FixedParams : public quillon::IAppParamManager {
public:
    bool Initialize(const utility::DataMapW&) override { return true; }
    quillon::AppParam GetAppParam() const override { return param_; }
    quillon::AppParam param_;
};

struct Bench {
    kyvtest::TempMachineRoot root;
    kyvemu::EmulatorProcess emulator;
    quillon::UnavailableSettingLibrary settings;
    FixedParams params;
    std::unique_ptr<quillon::PrinterInstance> instance;
    std::unique_ptr<quillon::IStatusReaderManager> reader;
    std::unique_ptr<quillon::IBidiCom> com;
    quillon::ComRequest request{nullptr};

    bool Start() {
        if (!emulator.Start()) {
            std::fprintf(stderr, "emulator: %s\n", emulator.LastError().c_str());
            return false;
        }
        namespace spl = platform::spooler;
        spl::DriverRecord driver;
        driver.name = "Kyvern Bench Driver";
        spl::PortRecord port;
        port.name = "IP_BENCH";
        port.monitor = spl::kMonitorTcp;
        port.address = emulator.Address();
        spl::PrinterRecord printer;
        printer.name = kPrinter;
        printer.driver = driver.name;
        printer.port = port.name;
        if (spl::AddDriverRecord(driver) != platform::kErrorSuccess ||
            spl::AddPortRecord(port) != platform::kErrorSuccess ||
            spl::AddPrinterRecord(printer) != platform::kErrorSuccess) {
            return false;
        }
        quillon::PrinterInfo info;
        info.portName = u"IP_BENCH";
        info.portType = quillon::kPortTypeTcpIp;
        instance = std::make_unique<quillon::PrinterInstance>(
            info, kPrinterW, nullptr, u"0123456789ABCDEF0123456789ABCDEF01234567", settings,
            quillon::RibbonListBuilder([](const std::wstring&) { return nullptr; }));
        params.param_.SRMMTVP = 1;
        reader = quillon::FactoryStatusReaderManager::Build(nullptr, &params);
        if (!reader || reader->Initialize(instance.get()) != 1) {
            return false;
        }
        com = quillon::FactoryBidiComManager::Build(quillon::kBidiComSessionManager, instance.get(), nullptr,
                                                    reader.get());
        if (!com) {
            return false;
        }
        com->EnableCommunication(nullptr, 1);
        if (com->Open(&request) != 1) {
            return false;
        }
        com->SetTimeout(2000);
        return true;
    }
    ~Bench() {
        if (com) {
            com->Close(&request);
        }
        com.reset();
        reader.reset();
        instance.reset();
        emulator.Stop();
    }
};

Bench* g_bench = nullptr;

void IdentityReadUnpublished(benchmark::State& state) {
    g_bench->params.param_.SRMMTVP = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        utility::GetPrinterInfo(&g_bench->request, nullptr, g_bench->instance.get(), g_bench->com.get(), 0, nullptr);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(IdentityReadUnpublished)->Arg(1)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);

void IdentityReadPublished(benchmark::State& state) {
    utility::IPrinterDataPublisher* publisher = utility::ServicePrinterDataPublisher();
    g_bench->params.param_.SRMMTVP = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        utility::GetPrinterInfo(&g_bench->request, nullptr, g_bench->instance.get(), g_bench->com.get(), 0, publisher);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(IdentityReadPublished)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same 34 commands as bare portmem round trips on a link of its own (the session's link stays open).
void PortmemRoundTripSum(benchmark::State& state) {
    const TombleHandle handle = OpenTomble(kPrinter);
    if (handle == 0) {
        state.SkipWithError("OpenTomble failed");
        return;
    }
    for (auto _ : state) {
        for (const char* text : kIdentityCommands) {
            const std::string command = std::string("\x1b") + text + "\r";
            char reply[513] = {};
            uint32_t replyLength = 0;
            if (!WriteTombleExEx(handle, command.data(), static_cast<uint32_t>(command.size()), 2000, nullptr, 0) ||
                !ReadTombleExEx(handle, reply, sizeof reply, &replyLength, 2000, nullptr, 0)) {
                state.SkipWithError("exchange failed");
                break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations());
    CloseTomble(handle);
}
BENCHMARK(PortmemRoundTripSum)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Bench bench;
    if (!bench.Start()) {
        std::fprintf(stderr, "printer emulator or session could not be set up\n");
        return 1;
    }
    g_bench = &bench;
    benchmark::RunSpecifiedBenchmarks();
    g_bench = nullptr;
    benchmark::Shutdown();
    return 0;
}
