// A printer command's round trip through the framework service ("CMD.SendCommand" over its pipe: the service
// opens a broker session at the centre service, writes the command, reads the answer in pieces and closes the
// session, each step one connection to the centre's broker pipe) beside the same command sent with portmem
// straight to the printer emulator (the floor the printer link sets). Time per iteration is the latency of one
// command. Everything runs in a private machine root: the emulator on its own loopback address, the centre
// service supervising it, TarnSvc in console mode. A command that finds the session held by the centre's own
// work ("1300") is asked again and counted under "busy".
#include "ConsoleTarnSvc.h"
#include "portmem.h"

#include "TempMachineRoot.h"
#include "process_support/CentreProcess.h"

#include "platform/NamedPipe.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const std::string kCommand = "Echo;benchmark";
const std::string kRequest =
    R"({"jsonrpc":"2.0","method":"CMD.SendCommand","params":{"device":"Bench Duvo","command":")" + kCommand +
    R"("},"id":"1"})";
const std::string kAnswer = R"({"jsonrpc":"2.0","result":"benchmark","id":"1"})";
const std::string kBusy =
    R"({"jsonrpc":"2.0","error":{"code":1300,"message":"(W) Communication session already reserved"},"id":"1"})";

// The printer, the centre and TarnSvc, for the whole run.
class CentreFixture {
public:
    static CentreFixture& Get() {
        if (!instance) {
            instance.reset(new CentreFixture());
        }
        return *instance;
    }
    // Stops everything before the program's own statics go.
    static void Release() { instance.reset(); }
    ~CentreFixture() {
        tarn_.reset();
        centre_->Stop();
        centre_.reset();
        printer_.reset();
    }
    centretest::EmulatedPrinter& Printer() { return *printer_; }
    const std::string& PipeName() const { return pipeName_; }

private:
    CentreFixture() : pipeName_("TarnCmdBench" + std::to_string(::getpid())) {
        printer_ = std::make_unique<centretest::EmulatedPrinter>("Bench Duvo");
        if (!printer_->Ok()) {
            throw std::runtime_error(printer_->Error());
        }
        centretest::CentreService::EnableDebugLog();
        centre_ = std::make_unique<centretest::CentreService>();
        if (!centre_->Start() || centre_->WaitForSupervision(printer_->Name(), 30000).empty()) {
            throw std::runtime_error("the centre does not supervise the printer");
        }
        // Sessions are free once the centre's status manager has set the printer up.
        for (int i = 0; i < 300 && centre_->DebugLog().find("[Set PC Mode]") == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        tarn_ = std::make_unique<tarnconsole::ConsoleTarnSvc>(
            "tarncmdbench.", tarnconsole::Settings{{"TarnServerManager.serveraddress", pipeName_},
                                                   {"ServiceSupervisionManager.uniqueid", centre_->UniqueId()},
                                                   {"DeviceNotificationManager.uniqueid", centre_->UniqueId()}});
    }

    static std::unique_ptr<CentreFixture> instance;
    kyvtest::TempMachineRoot root_;
    std::string pipeName_;
    std::unique_ptr<centretest::EmulatedPrinter> printer_;
    std::unique_ptr<centretest::CentreService> centre_;
    std::unique_ptr<tarnconsole::ConsoleTarnSvc> tarn_;
};

void BM_TarnCmdSendCommand(benchmark::State& state) {
    const std::string name = "\\\\.\\pipe\\" + CentreFixture::Get().PipeName();
    std::unique_ptr<platform::PipeClient> client = tarnconsole::OpenMessagePipe(name, 100);
    if (!client) {
        state.SkipWithError("cannot open the pipe");
        return;
    }
    std::vector<char> answer(4096);
    auto call = [&](std::string* text) {
        size_t got = 0;
        if (!client->Transact(kRequest.data(), kRequest.size(), answer.data(), answer.size(), &got, 60000)) {
            return false;
        }
        text->assign(answer.data(), got);
        return true;
    };
    // Wait until the centre's own work after the start of the supervision has let the session go: three
    // answers in a row (at most a minute).
    std::string text;
    int inRow = 0;
    for (int attempt = 0; attempt < 600 && inRow < 3; ++attempt) {
        if (call(&text) && text == kAnswer) {
            ++inRow;
        } else {
            inRow = 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    if (inRow < 3) {
        static std::string why;
        why = "no answer from the printer: " + text;
        state.SkipWithError(why.c_str());
        return;
    }
    int64_t busy = 0;
    for (auto _ : state) {
        while (call(&text) && text == kBusy) {
            ++busy;
        }
        if (text != kAnswer) {
            static std::string why;
            why = "wrong answer: " + text;
            state.SkipWithError(why.c_str());
            break;
        }
    }
    state.counters["busy"] = static_cast<double>(busy);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TarnCmdSendCommand)->UseRealTime()->MinTime(2.0);

void BM_PortmemStraightToTheEmulator(benchmark::State& state) {
    const TombleHandle handle = OpenTombleEx1(CentreFixture::Get().Printer().Address().c_str());
    if (handle == 0) {
        state.SkipWithError("OpenTombleEx1 failed");
        return;
    }
    const std::string command = "\x1b" + kCommand + "\r";
    char reply[512];
    char status[4096];
    for (auto _ : state) {
        uint32_t replyLength = 0;
        uint32_t statusLength = 0;
        if (!WriteTombleExEx(handle, command.data(), static_cast<uint32_t>(command.size()), 5000, nullptr, 0) ||
            !ReadWithStatus(handle, reply, sizeof reply, &replyLength, status, sizeof status, &statusLength, 5000,
                            nullptr, 0)) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    CloseTomble(handle);
}
BENCHMARK(BM_PortmemStraightToTheEmulator)->UseRealTime();

std::unique_ptr<CentreFixture> CentreFixture::instance;

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    CentreFixture::Release();
    benchmark::Shutdown();
    return 0;
}
