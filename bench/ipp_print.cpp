// A card printed from any program through the printer application, against the same card printed as the
// suite's own programs print it, to the last byte of the job stream at the virtual printer:
//   BM_IppPdfCard          ipptool's Print-Job of a one-card PDF (Samples/card.pdf) to kyvipp, which renders it
//                          (pdftoppm), makes the card bitmap and hands it to the spooler as a page job
//   BM_SpoolerPageCard     "kyvspool job submit PRINTER --page card.bmp" of the same card (Samples/card.bmp): the
//                          floor, the spooler's page job alone
//   BM_IppPdfCards/20      20 such PDFs queued at once (20 Print-Jobs, then the wait for the 20th card)
//   BM_SpoolerPageCards/20 20 page jobs queued at once
// In both roads the driver's filter (DriverBench -filter) renders the card and the delivery speaks to the centre,
// which supervises the printer. Everything runs in a private machine root: the emulator on loopback, the centre
// in its console, kyvipp on a free loopback port. After the table: the IPP / floor time of one card (goal at
// most 1.3) and the cards a minute of both queues.
//
//   build/bench/bench_ipp_print
#include "TestPorts.h"
#include "RunTable.h"
#include "TempMachineRoot.h"
#include "ChildProcess.h"
#include "process_support/CentreProcess.h"

#include "platform/Spooler.h"
#include "platform/WinError.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const std::string kPrinter = "Bench IPP Duvo";
const std::string kResource = "Bench_IPP_Duvo";

// The printer (its driver with the suite's filter), the centre and kyvipp, for the whole run.
class IppFixture {
public:
    static IppFixture& Get() {
        if (!instance) {
            instance.reset(new IppFixture());
        }
        return *instance;
    }
    static void Release() { instance.reset(); }
    ~IppFixture() {
        ipp_.reset();
        if (!name_.empty()) {
            ::unlink(("/run/" + name_ + ".sock").c_str());
        }
        centre_->Stop();
        centre_.reset();
        printer_.reset();
        kyvtest::RemoveTree(folder_);
    }

    const std::string& Uri() const { return uri_; }
    const std::string& Folder() const { return folder_; }

    // The number of complete job streams the printer has received.
    size_t Printed() {
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        printer_->Control().Journal(&entries);
        size_t count = 0;
        for (const auto& entry : entries) {
            count += entry.kind == "job" && entry.complete ? 1 : 0;
        }
        return count;
    }
    // Waits until the printer holds `count` complete job streams; false after timeoutMs.
    bool WaitPrinted(size_t count, int timeoutMs) {
        return printer_->Control().WaitForJournal(
            [count](const std::vector<kyvemu::EmulatorJournalEntry>& entries) {
                size_t done = 0;
                for (const auto& entry : entries) {
                    done += entry.kind == "job" && entry.complete ? 1 : 0;
                }
                return done >= count;
            },
            timeoutMs);
    }

private:
    IppFixture() {
        namespace spl = platform::spooler;
        spl::DriverRecord driver;
        driver.name = centretest::kSuiteDriver;
        driver.manufacturer = "Kyvern";
        driver.filter = kyvtest::BinDir() + "/DriverBench";
        driver.filterArguments = {"-filter"};
        if (spl::AddDriverRecord(driver, true) != platform::kErrorSuccess) {
            throw std::runtime_error("the spooler refused the driver");
        }
        centretest::PrinterOptions options;
        options.listenOn9100 = false;
        printer_ = std::make_unique<centretest::EmulatedPrinter>(kPrinter, options);
        if (!printer_->Ok() || !printer_->Control().SetJobDataFollowsJobs(false)) {
            throw std::runtime_error(printer_->Error());
        }
        centre_ = std::make_unique<centretest::CentreService>();
        if (!centre_->Start() || centre_->WaitForSupervision(printer_->Name(), 30000).empty()) {
            throw std::runtime_error("the centre does not supervise the printer");
        }
        // kyvipp under a name of the run's own (PAPPL names its command socket after the program).
        folder_ = kyvtest::MakeTempFolder("ippprintbench.");
        name_ = "kyvipp-bench-" + std::to_string(::getpid());
        const std::string program = folder_ + "/" + name_;
        if (::symlink((kyvtest::BinDir() + "/kyvipp").c_str(), program.c_str()) != 0) {
            throw std::runtime_error("cannot link kyvipp");
        }
        const int port = kyvtest::ReserveLoopbackPorts();
        uri_ = "ipp://127.0.0.1:" + std::to_string(port) + "/ipp/print/" + kResource;
        ipp_ = std::make_unique<kyvtest::ChildProcess>(
            program, std::vector<std::string>{"server", "-o", "server-port=" + std::to_string(port)});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::string output;
        while (kyvtest::RunProgram("/usr/bin/ipptool", {"-T", "5", uri_, "get-printer-attributes.test"}, 10000,
                                   &output) != 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                throw std::runtime_error("kyvipp does not serve " + uri_);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }

    static std::unique_ptr<IppFixture> instance;
    kyvtest::TempMachineRoot root_;
    std::unique_ptr<centretest::EmulatedPrinter> printer_;
    std::unique_ptr<centretest::CentreService> centre_;
    std::string folder_;
    std::string name_;
    std::string uri_;
    std::unique_ptr<kyvtest::ChildProcess> ipp_;
};

std::unique_ptr<IppFixture> IppFixture::instance;

bool SubmitIpp(IppFixture& fixture) {
    std::string output; // kept off the table
    return kyvtest::RunProgram("/usr/bin/ipptool",
                               {"-T", "30", "-f", kyvtest::BinDir() + "/Samples/card.pdf", "-d",
                                "filetype=application/pdf", fixture.Uri(), "print-job.test"},
                               60000, &output) == 0;
}

bool SubmitPage() {
    std::string output; // the job's number, kept off the table
    return kyvtest::RunProgram(kyvtest::BinDir() + "/kyvspool",
                               {"job", "submit", kPrinter, "--page", kyvtest::BinDir() + "/Samples/card.bmp",
                                "--document", "Bench card"},
                               60000, &output) == 0;
}

// Submits `cards` cards with submit, then waits for the last byte of the last one at the printer.
void PrintCards(benchmark::State& state, bool (*submit)(IppFixture&), int cards) {
    IppFixture& fixture = IppFixture::Get();
    // One card first, untimed: the centre sets the printer up on its first print session.
    size_t printed = fixture.Printed();
    if (!submit(fixture) || !fixture.WaitPrinted(++printed, 120000)) {
        state.SkipWithError("the first card did not print");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < cards; ++i) {
            if (!submit(fixture)) {
                state.SkipWithError("a card was refused");
                return;
            }
        }
        printed += static_cast<size_t>(cards);
        if (!fixture.WaitPrinted(printed, 60000 * cards)) {
            state.SkipWithError("the cards did not reach the printer");
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * cards);
}

void BM_IppPdfCard(benchmark::State& state) {
    PrintCards(state, SubmitIpp, 1);
}
BENCHMARK(BM_IppPdfCard)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(10.0);

void BM_SpoolerPageCard(benchmark::State& state) {
    PrintCards(
        state, [](IppFixture&) { return SubmitPage(); }, 1);
}
BENCHMARK(BM_SpoolerPageCard)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(10.0);

void BM_IppPdfCards(benchmark::State& state) {
    PrintCards(state, SubmitIpp, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_IppPdfCards)->Arg(20)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SpoolerPageCards(benchmark::State& state) {
    PrintCards(
        state, [](IppFixture&) { return SubmitPage(); }, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_SpoolerPageCards)->Arg(20)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    const int result = kyvbench::RunAndPrint(argc, argv, [](const kyvbench::RunTable& table) {
        const double ipp = table.Time("BM_IppPdfCard/min_time:10.000/real_time");
        const double floor = table.Time("BM_SpoolerPageCard/min_time:10.000/real_time");
        std::printf("one card: IPP PDF / spooler page job time %.2f (goal at most 1.30)\n",
                    kyvbench::Ratio(ipp, floor));
        const double ipp20 = table.Time("BM_IppPdfCards/20/iterations:1/real_time");
        const double floor20 = table.Time("BM_SpoolerPageCards/20/iterations:1/real_time");
        std::printf("20 cards queued: IPP PDF %.1f cards a minute, spooler page jobs %.1f cards a minute (%.2f of "
                    "the floor's rate)\n",
                    ipp20 > 0 ? 20 * 60000.0 / ipp20 : 0.0, floor20 > 0 ? 20 * 60000.0 / floor20 : 0.0,
                    kyvbench::Ratio(floor20, ipp20));
    });
    IppFixture::Release();
    return result;
}
