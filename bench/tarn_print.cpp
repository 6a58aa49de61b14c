// Card printing through the framework service: "PRINT.Begin" to "PRINT.End" of a small card (Set, SetBitmap of a
// 64 x 40 image, Print, End), each card rendered by the print processor and delivered through the centre
// service (its print session and checkpoints) to the printer emulator; "PRINT.SetBitmap" of a 300-dpi card
// (1016 x 648, 24 bits, about 2.6 MB of base64) into an open session; and beside it the print processor alone
// (DriverBench encoding the same 300-dpi card, one process run). Everything runs in a private machine root:
// the emulator on its own loopback address, the centre supervising it, TarnSvc in console mode.
//
// The print processor is DriverBench, linked beside the service as "renderer".
#include "Bitmap24.h"
#include "ConsoleTarnSvc.h"
#include "JsonRpcText.h"
#include "TempMachineRoot.h"
#include "process_support/CentreProcess.h"

#include "platform/NamedPipe.h"
#include "platform/PipeClient.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using tarnconsole::Base64;
using tarnconsole::Request;
using tarnconsole::ResultOf;

const std::string kPrinter = "Bench Print Duvo";

// A bitmap of the given size with a pattern in every channel.
std::string Bmp24(int width, int height) {
    return tarnconsole::MakeBmp24(width, height, [height](int x, int y) {
        const int row = height - 1 - y; // the pattern follows the file's rows, bottom-up
        return tarnconsole::Rgb{uint8_t(x ^ row), uint8_t(x + row * 7), uint8_t(x * 13 + row)};
    });
}

// The printer, the centre and TarnSvc, for the whole run.
class PrintFixture {
public:
    static PrintFixture& Get() {
        if (!instance) {
            instance.reset(new PrintFixture());
        }
        return *instance;
    }
    // Stops everything before the program's own statics go.
    static void Release() { instance.reset(); }
    ~PrintFixture() {
        client_.reset();
        tarn_.reset();
        centre_->Stop();
        centre_.reset();
        printer_.reset();
    }
    const std::string& Folder() const { return tarn_->Folder(); }

    // One request, one answer on the service's pipe.
    std::string Call(const std::string& request) {
        if (!client_) {
            client_ = tarnconsole::OpenMessagePipe("\\\\.\\pipe\\" + pipeName_ + centre_->UniqueId(), 200);
            if (!client_) {
                throw std::runtime_error("cannot open the service's pipe");
            }
        }
        std::vector<char> answer(4096);
        size_t got = 0;
        if (!client_->Transact(request.data(), request.size(), answer.data(), answer.size(), &got, 120000)) {
            return "";
        }
        return std::string(answer.data(), got);
    }

private:
    PrintFixture() : pipeName_("TarnPrintBench" + std::to_string(::getpid()) + "_") {
        printer_ = std::make_unique<centretest::EmulatedPrinter>(kPrinter);
        if (!printer_->Ok() || !printer_->Control().SetJobDataFollowsJobs(false)) {
            throw std::runtime_error(printer_->Error());
        }
        centre_ = std::make_unique<centretest::CentreService>();
        if (!centre_->Start() || centre_->WaitForSupervision(printer_->Name(), 30000).empty()) {
            throw std::runtime_error("the centre does not supervise the printer");
        }
        const tarnconsole::Settings settings = {
            {"TarnServerManager.serveraddress", pipeName_},
            {"TarnServerManager.uniqueid", centre_->UniqueId()},
            {"TarnServerManager.enabletcpatstart", "false"},
            {"ServiceSupervisionManager.uniqueid", centre_->UniqueId()},
            {"DeviceNotificationManager.uniqueid", centre_->UniqueId()},
            {"ServicePrintManager.printprocessor", "renderer"},
        };
        auto addRenderer = [](const std::string& folder) {
            (void)!::symlink((kyvtest::BinDir() + "/DriverBench").c_str(), (folder + "/renderer").c_str());
        };
        tarn_ = std::make_unique<tarnconsole::ConsoleTarnSvc>("tarnprintbench.", settings, addRenderer);
    }
    static std::unique_ptr<PrintFixture> instance;
    kyvtest::TempMachineRoot root_;
    std::string pipeName_;
    std::unique_ptr<centretest::EmulatedPrinter> printer_;
    std::unique_ptr<centretest::CentreService> centre_;
    std::unique_ptr<tarnconsole::ConsoleTarnSvc> tarn_;
    std::unique_ptr<platform::PipeClient> client_;
};

void BM_TarnPrintSmallCard(benchmark::State& state) {
    PrintFixture& fixture = PrintFixture::Get();
    const std::string device = "\"" + kPrinter + "\"";
    const std::string image =
        Request("PRINT.SetBitmap",
                R"({"session":"BENCH","face":"front","panel":"color","data":"base64:)" + Base64(Bmp24(64, 40)) + "\"}");
    const std::string steps[] = {
        Request("PRINT.Begin", R"({"device":)" + device + R"(,"session":"BENCH"})"),
        Request("PRINT.Set", R"({"session":"BENCH","data":"GHighQualityMode=ON;GRibbonType=RC_YMCKO"})"),
        image,
        Request("PRINT.Print", R"({"session":"BENCH"})"),
        Request("PRINT.End", R"({"session":"BENCH"})"),
    };
    const std::string expected[] = {"BENCH", "OK", "OK", "OK", "OK"};
    // One card first, untimed: the centre sets the printer up on its first print session.
    for (const std::string& step : steps) {
        fixture.Call(step);
    }
    for (auto _ : state) {
        for (size_t i = 0; i < 5; ++i) {
            const std::string answer = fixture.Call(steps[i]);
            if (ResultOf(answer) != expected[i]) {
                static std::string why;
                why = "step " + std::to_string(i) + ": " + answer;
                fixture.Call(steps[4]);
                state.SkipWithError(why.c_str());
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations());
}
std::unique_ptr<PrintFixture> PrintFixture::instance;

BENCHMARK(BM_TarnPrintSmallCard)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(5.0);

void BM_TarnSetBitmap300Dpi(benchmark::State& state) {
    PrintFixture& fixture = PrintFixture::Get();
    const std::string card = Bmp24(1016, 648);
    const std::string request =
        Request("PRINT.SetBitmap",
                R"({"session":"BITMAP","face":"front","panel":"color","data":"base64:)" + Base64(card) + "\"}");
    // A session of the fixture's printer: the service gives none to a printer the spooler does not know.
    fixture.Call(Request("PRINT.Begin", R"({"device":")" + kPrinter + R"(","session":"BITMAP"})"));
    for (auto _ : state) {
        if (ResultOf(fixture.Call(request)) != "OK") {
            state.SkipWithError("SetBitmap failed");
            break;
        }
    }
    fixture.Call(Request("PRINT.End", R"({"session":"BITMAP"})"));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(request.size()));
}
BENCHMARK(BM_TarnSetBitmap300Dpi)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_DriverBenchEncode300Dpi(benchmark::State& state) {
    const std::string folder = kyvtest::MakeTempFolder("tarnprintbench-drv.");
    std::ofstream(folder + "/card.bmp", std::ios::binary) << Bmp24(1016, 648);
    std::ofstream(folder + "/settings.txt", std::ios::binary)
        << "GHighQualityMode\r\nON\r\nGRibbonType\r\nRC_YMCKO\r\nIGMonoReaderType\r\nFILE\r\n";
    for (auto _ : state) {
        if (kyvtest::RunProgram(kyvtest::BinDir() + "/DriverBench",
                                {"-e", "-o", folder + "/settings.txt", "-f", folder + "/job.prn", folder + "/card.bmp"},
                                60000) != 0) {
            state.SkipWithError("DriverBench failed");
            break;
        }
    }
    kyvtest::RemoveTree(folder);
}
BENCHMARK(BM_DriverBenchEncode300Dpi)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintFixture::Release();
    benchmark::Shutdown();
    return 0;
}
