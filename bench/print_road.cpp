// The print road: a card from the moment it is handed over to the last byte of its stream at the printer,
// through the real programs in a private machine root (the printer emulator on a loopback address of its own,
// the spooler with the suite's driver, whose filter is DriverBench, its delivery program and language monitor,
// the centre service supervising the printer, TarnSvc in console mode), at the centre's shipped pacing:
//   OneCard          kyvspool job submit "Virtual Card Printer" --page card.bmp, to the last byte at the printer
//   TwentyJobs       20 kyvspool submits at once (20 jobs of one card), to the last byte of the last job
//   OneJob20Pages    one kyvspool submit of 20 pages, to the last byte of the job
//   TarnCard         the framework service's card: PRINT.Begin, Set, SetBitmap (card.bmp), Print, End
//   Floor            DriverBench alone making the same stream from the spooler's own job folder (the filter's
//                    command line and environment) and a bare loopback TCP write of it to a reader
//   Floor20Pages     the same for the job of 20 pages
//   TarnFloor        DriverBench making the framework service's stream (its command line) and the same write
//   Submit           kyvspool's submit alone (to the held printer): the hand-over, in no floor
// After the table: each road against its floor and against its "Parts floor" (the floor plus the status
// readings its steps must make, each waiting until the status before it is "SRMMTVP" old), then the readings
// of the last card of each road by step (from the centre's print log and the printer's journal).
//
//   taskset -c 0,1 build/bench/bench_print_road
//   PRINT_ROAD_SRMMTVP=0 taskset -c 0,1 build/bench/bench_print_road      (the pacing off: the rest shows)
#include "ConsoleTarnSvc.h"
#include "JsonRpcText.h"
#include "RunTable.h"
#include "TempMachineRoot.h"
#include "CentreProgram.h"
#include "process_support/CentreProcess.h"

#include "platform/NamedPipe.h"
#include "platform/PipeClient.h"
#include "platform/Registry.h"
#include "platform/Spooler.h"
#include "platform/WinError.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using tarnconsole::Base64;
using tarnconsole::Request;
using tarnconsole::ResultOf;

namespace spl = platform::spooler;

const std::string kPrinter = "Virtual Card Printer";

int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The centre's pacing: the shipped values, or PRINT_ROAD_SRMMTVP for the status readings' spacing.
uint32_t Srmmtvp() {
    const char* text = std::getenv("PRINT_ROAD_SRMMTVP");
    return text != nullptr && *text != '\0' ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : 100u;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) {
        ++n;
    }
    return n;
}

// One line of the centre's print log: its time and message ("Spooler Open Session Request" ...), of one job.
struct LogLine {
    int64_t timeUs;
    std::string message;
    std::string status;
    uint32_t job;
};

std::vector<LogLine> PrintLogLines(const std::string& path) {
    std::vector<LogLine> lines;
    std::istringstream in(ReadFile(path));
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = quillontest::PrintLogFields(line);
        // date>time>node>pid>TEXT>printer>document>job>machine>user>STATUS>
        if (fields.size() < 11) {
            continue;
        }
        std::tm tm{};
        int ms = 0;
        if (std::sscanf((fields[0] + " " + fields[1]).c_str(), "%d-%d-%d %d:%d:%d.%d", &tm.tm_year, &tm.tm_mon,
                        &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &ms) != 7) {
            continue;
        }
        tm.tm_year -= 1900;
        tm.tm_mon -= 1;
        tm.tm_isdst = -1;
        const int64_t seconds = static_cast<int64_t>(std::mktime(&tm));
        lines.push_back({seconds * 1000000 + ms * 1000, fields[4], fields[10],
                         static_cast<uint32_t>(std::strtoul(fields[7].c_str(), nullptr, 10))});
    }
    return lines;
}

// A loopback reader that takes one connection's bytes to their end: the bare TCP write of the floor.
class BareReader {
public:
    BareReader() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener_, 4) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            throw std::runtime_error("no loopback reader");
        }
        port_ = ntohs(address.sin_port);
    }
    ~BareReader() { ::close(listener_); }
    // Connects, writes the bytes, closes; returns once the reader has taken the last byte.
    bool Write(const std::string& bytes) {
        size_t got = 0;
        std::thread reader([&] {
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            std::vector<char> buffer(1 << 16);
            for (ssize_t n; connection >= 0 && (n = ::read(connection, buffer.data(), buffer.size())) > 0;) {
                got += static_cast<size_t>(n);
            }
            ::close(connection);
        });
        const int out = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port_);
        bool ok = ::connect(out, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        for (size_t at = 0; ok && at < bytes.size();) {
            const ssize_t n = ::write(out, bytes.data() + at, bytes.size() - at);
            ok = n > 0;
            at += n > 0 ? static_cast<size_t>(n) : 0;
        }
        ::close(out);
        reader.join();
        return ok && got == bytes.size();
    }

private:
    int listener_ = -1;
    uint16_t port_ = 0;
};

// The whole road, for the run.
class Road {
public:
    static Road& Get() {
        if (!instance) {
            instance.reset(new Road());
        }
        return *instance;
    }
    static Road* Existing() { return instance.get(); }
    static void Release() { instance.reset(); }
    ~Road() {
        if (const char* copy = std::getenv("PRINT_ROAD_DEBUG_LOG")) {
            std::ofstream(copy, std::ios::binary) << centre_->DebugLog();
        }
        client_.reset();
        tarn_.reset();
        centre_->Stop();
        centre_.reset();
        printer_.reset();
        ::unsetenv(spl::kDeliveryProgramVariable);
    }

    const std::string& Card() const { return cardPath_; }
    kyvemu::EmulatorControl& Control() { return printer_->Control(); }
    std::string PrintLog() const { return root_.Path() + "/printlog/Prnlog.log"; }

    int Kyvspool(const std::vector<std::string>& args, std::string* output = nullptr) {
        std::string ignored;
        return kyvtest::RunProgram(kyvtest::BinDir() + "/kyvspool", args, 120000,
                                   output != nullptr ? output : &ignored);
    }

    // Waits until `count` more complete jobs than before reached the printer; the time of the last one's last
    // byte (the journal's clock), 0 on time-out.
    int64_t WaitForJobs(size_t count, int timeoutMs = 180000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        int64_t last = 0;
        while (count > 0 && std::chrono::steady_clock::now() < deadline) {
            std::vector<kyvemu::EmulatorJournalEntry> entries;
            uint64_t next = seq_;
            if (!Control().Journal(&entries, seq_, &next, false)) {
                return 0;
            }
            for (const auto& entry : entries) {
                journal_.push_back({entry.timeUs, entry.kind, entry.text, entry.reply, entry.link});
                if (entry.kind == "job" && entry.complete && count > 0) {
                    --count;
                    last = entry.timeUs;
                    lastJobSeq_ = entry.seq;
                }
            }
            seq_ = next;
            if (count > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        return count == 0 ? last : 0;
    }
    // Waits until every session the centre opened is closed again and no delivery runs (the jobs'
    // checkpoints and closing done), keeping the journal meanwhile.
    void WaitQuiet() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            std::vector<kyvemu::EmulatorJournalEntry> entries;
            uint64_t next = seq_;
            Control().Journal(&entries, seq_, &next, false);
            for (const auto& entry : entries) {
                journal_.push_back({entry.timeUs, entry.kind, entry.text, entry.reply, entry.link});
            }
            seq_ = next;
            const std::string log = ReadFile(PrintLog());
            if (Count(log, "Spooler Open Session Request") == Count(log, "Spooler Close Session Result") &&
                !spl::IsDeliveryRunning(kPrinter)) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    struct Seen {
        int64_t timeUs;
        std::string kind;
        std::string text;
        std::string reply;
        int link;
    };
    const std::vector<Seen>& Journal() const { return journal_; }
    // The bytes of the last job that reached the printer (read once, untimed).
    std::string LastStream() {
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        Control().Journal(&entries, lastJobSeq_);
        return entries.empty() ? std::string() : entries.front().bytes;
    }

    // The framework service: one request, one answer.
    std::string Call(const std::string& request) {
        if (!tarn_) {
            StartTarn();
        }
        std::vector<char> answer(4096);
        size_t got = 0;
        if (!client_->Transact(request.data(), request.size(), answer.data(), answer.size(), &got, 120000)) {
            return "";
        }
        return std::string(answer.data(), got);
    }
    std::string TarnFolder() {
        if (!tarn_) {
            StartTarn();
        }
        return tarn_->Folder();
    }

private:
    Road() : pipeName_("PrintRoadBench" + std::to_string(::getpid()) + "_") {
        namespace reg = platform::registry;
        // The shipped pacing, stored before the centre starts (the test support shortens what is not stored).
        for (const auto& value : {std::make_pair("SRMMTVP", Srmmtvp()), std::make_pair("SMTVPCPSS", 100u),
                                  std::make_pair("SMTVPCPSE", 500u)}) {
            reg::SetDword(reg::Root::LocalMachine, centretest::kCentreRegPath, value.first, value.second);
        }
        ::setenv(spl::kDeliveryProgramVariable, (kyvtest::BinDir() + "/kyvdeliver").c_str(), 1);
        printer_ = std::make_unique<centretest::EmulatedPrinter>(kPrinter);
        if (!printer_->Ok()) {
            throw std::runtime_error(printer_->Error());
        }
        spl::DriverRecord driver;
        spl::GetDriverRecord(centretest::kSuiteDriver, &driver);
        driver.filter = kyvtest::BinDir() + "/DriverBench";
        driver.filterArguments = {"-filter"};
        if (spl::AddDriverRecord(driver, true) != platform::kErrorSuccess) {
            throw std::runtime_error("the spooler refused the driver");
        }
        if (std::getenv("PRINT_ROAD_DEBUG_LOG") != nullptr) {
            centretest::CentreService::EnableDebugLog(); // the centre's debug log, copied there at the end
        }
        centre_ = std::make_unique<centretest::CentreService>(std::map<std::string, std::string>{
            {"PrintLogIsRelativeOutputdir", "false"}, {"PrintLogOutputdir", root_.Path() + "/printlog"}});
        if (!centre_->Start() || centre_->WaitForSupervision(kPrinter, 30000).empty()) {
            throw std::runtime_error("the centre does not supervise the printer");
        }
        cardPath_ = kyvtest::BinDir() + "/Samples/card.bmp";
        // One card first, untimed: the centre reads the printer's information once it supervises it, and sets
        // the printer up on its first session.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        Kyvspool({"job", "submit", kPrinter, "--page", cardPath_});
        WaitForJobs(1);
        WaitQuiet();
        WaitNoCommands(3000);
    }
    // Waits until the printer got no command but status readings for quietMs (the centre's own reads of the
    // printer's information, which hold its session, are over), at most a minute.
    void WaitNoCommands(int quietMs) {
        auto lastCommand = std::chrono::steady_clock::now();
        const auto deadline = lastCommand + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline &&
               std::chrono::steady_clock::now() - lastCommand < std::chrono::milliseconds(quietMs)) {
            std::vector<kyvemu::EmulatorJournalEntry> entries;
            uint64_t next = seq_;
            Control().Journal(&entries, seq_, &next, false);
            for (const auto& entry : entries) {
                journal_.push_back({entry.timeUs, entry.kind, entry.text, entry.reply, entry.link});
                if (entry.kind != "status") {
                    lastCommand = std::chrono::steady_clock::now();
                }
            }
            seq_ = next;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    void StartTarn() {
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
        tarn_ = std::make_unique<tarnconsole::ConsoleTarnSvc>("printroad.", settings, addRenderer);
        client_ = tarnconsole::OpenMessagePipe("\\\\.\\pipe\\" + pipeName_ + centre_->UniqueId(), 200);
        if (!client_) {
            throw std::runtime_error("cannot open the framework service's pipe");
        }
    }

    static std::unique_ptr<Road> instance;
    kyvtest::TempMachineRoot root_;
    std::string pipeName_;
    std::string cardPath_;
    std::unique_ptr<centretest::EmulatedPrinter> printer_;
    std::unique_ptr<centretest::CentreService> centre_;
    std::unique_ptr<tarnconsole::ConsoleTarnSvc> tarn_;
    std::unique_ptr<platform::PipeClient> client_;
    uint64_t seq_ = 0;
    std::vector<Seen> journal_;
    uint64_t lastJobSeq_ = 0;
};
std::unique_ptr<Road> Road::instance;

// Each timed iteration of a road: its start, the last byte at the printer (or the answer to End), and the
// moment its checkpoints and closing were over (journal clock, microseconds).
struct Window {
    int64_t start;
    int64_t done;
    int64_t end;
};
std::map<std::string, std::vector<Window>> gRuns;
// The size of the stream the printer got for one card through the spooler.
size_t gPrinterStreamBytes = 0;
size_t gFloorStreamBytes = 0;

void Fail(benchmark::State& state, const std::string& why) {
    static std::string kept;
    kept = why;
    state.SkipWithError(kept.c_str());
}

// One kyvspool submit of args a run, timed to the last byte of its job at the printer, kept as the road's runs.
bool TimeOneSubmit(benchmark::State& state, Road& road, const std::vector<std::string>& args, const char* row) {
    for (auto _ : state) {
        const int64_t start = NowUs();
        if (road.Kyvspool(args) != 0) {
            Fail(state, "kyvspool failed");
            return false;
        }
        const int64_t last = road.WaitForJobs(1);
        if (last == 0) {
            Fail(state, "no job at the printer");
            return false;
        }
        state.SetIterationTime(static_cast<double>(last - start) / 1e6);
        road.WaitQuiet();
        gRuns[row].push_back({start, last, NowUs()});
    }
    return true;
}

void BM_OneCard(benchmark::State& state) {
    Road& road = Road::Get();
    if (TimeOneSubmit(state, road, {"job", "submit", kPrinter, "--page", road.Card()}, "OneCard")) {
        gPrinterStreamBytes = road.LastStream().size();
    }
}
BENCHMARK(BM_OneCard)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TwentyJobs(benchmark::State& state) {
    Road& road = Road::Get();
    for (auto _ : state) {
        const int64_t start = NowUs();
        std::vector<std::thread> submits;
        std::vector<int> codes(20, -1);
        for (int i = 0; i < 20; ++i) {
            submits.emplace_back([&, i] {
                codes[i] = road.Kyvspool({"job", "submit", kPrinter, "--page", road.Card()});
            });
        }
        for (auto& submit : submits) {
            submit.join();
        }
        for (int code : codes) {
            if (code != 0) {
                return Fail(state, "kyvspool failed");
            }
        }
        const int64_t last = road.WaitForJobs(20);
        if (last == 0) {
            return Fail(state, "the 20 jobs did not reach the printer");
        }
        state.SetIterationTime(static_cast<double>(last - start) / 1e6);
        state.counters["cards_a_minute"] = 20 * 60e6 / static_cast<double>(last - start);
        road.WaitQuiet();
        gRuns["TwentyJobs"].push_back({start, last, NowUs()});
    }
}
BENCHMARK(BM_TwentyJobs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

std::vector<std::string> TwentyPages(const std::string& card) {
    std::vector<std::string> args = {"job", "submit", kPrinter, "--page"};
    for (int i = 0; i < 20; ++i) {
        args.push_back(card);
    }
    return args;
}

void BM_OneJob20Pages(benchmark::State& state) {
    Road& road = Road::Get();
    TimeOneSubmit(state, road, TwentyPages(road.Card()), "OneJob20Pages");
}
BENCHMARK(BM_OneJob20Pages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_TarnCard(benchmark::State& state) {
    Road& road = Road::Get();
    const std::string image =
        Request("PRINT.SetBitmap", R"({"session":"ROAD","face":"front","panel":"color","data":"base64:)" +
                                       Base64(ReadFile(road.Card())) + "\"}");
    const std::string device = "\"" + kPrinter + "\"";
    const std::string steps[] = {
        Request("PRINT.Begin", R"({"device":)" + device + R"(,"session":"ROAD"})"),
        Request("PRINT.Set", R"({"session":"ROAD","data":"GHighQualityMode=ON;GRibbonType=RC_YMCKO"})"),
        image,
        Request("PRINT.Print", R"({"session":"ROAD"})"),
        Request("PRINT.End", R"({"session":"ROAD"})"),
    };
    const std::string expected[] = {"ROAD", "OK", "OK", "OK", "OK"};
    // One card first, untimed (the service's first session).
    for (const std::string& step : steps) {
        road.Call(step);
    }
    road.WaitForJobs(1);
    road.WaitQuiet();
    for (auto _ : state) {
        const int64_t start = NowUs();
        for (size_t i = 0; i < 5; ++i) {
            const std::string answer = road.Call(steps[i]);
            if (ResultOf(answer) != expected[i]) {
                road.Call(steps[4]);
                return Fail(state, "step " + std::to_string(i) + ": " + answer);
            }
        }
        const int64_t end = NowUs();
        state.SetIterationTime(static_cast<double>(end - start) / 1e6);
        road.WaitForJobs(1);
        road.WaitQuiet();
        gRuns["TarnCard"].push_back({start, end, NowUs()});
    }
}
BENCHMARK(BM_TarnCard)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The filter's run on a job folder the spooler made (the printer held, so that nothing delivers it), then the
// bare write of its stream.
size_t FloorOf(benchmark::State& state, const std::vector<std::string>& submit) {
    Road& road = Road::Get();
    spl::PrinterRecord printer;
    spl::GetPrinterRecord(kPrinter, &printer);
    printer.status |= spl::kStatusPaused;
    spl::UpdatePrinterRecord(printer);
    std::string output;
    road.Kyvspool(submit, &output);
    const uint32_t job = static_cast<uint32_t>(std::strtoul(output.c_str(), nullptr, 10));
    spl::JobRecord record;
    spl::GetJobRecord(job, &record);
    const std::string folder = spl::JobSpoolPath(job, record.datatype);
    const std::map<std::string, std::string> environment = {{"KYVERN_JOB_ID", std::to_string(job)},
                                                            {"KYVERN_PRINTER", kPrinter},
                                                            {"KYVERN_DOCUMENT", record.document},
                                                            {"KYVERN_USER", record.user},
                                                            {"KYVERN_DEVMODE", folder + "/devmode.bin"}};
    BareReader reader;
    size_t made = 0;
    for (auto _ : state) {
        const int64_t start = NowUs();
        std::string bytes;
        if (kyvtest::RunProgram(kyvtest::BinDir() + "/DriverBench", {"-filter", folder}, 120000, &bytes, environment) !=
                0 ||
            bytes.empty() || !reader.Write(bytes)) {
            Fail(state, "the filter or the write failed");
            break;
        }
        state.SetIterationTime(static_cast<double>(NowUs() - start) / 1e6);
        made = bytes.size();
    }
    spl::CancelJob(job);
    printer.status &= ~spl::kStatusPaused;
    spl::UpdatePrinterRecord(printer);
    return made;
}

void BM_Floor(benchmark::State& state) {
    gFloorStreamBytes = FloorOf(state, {"job", "submit", kPrinter, "--page", Road::Get().Card()});
}
BENCHMARK(BM_Floor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Floor20Pages(benchmark::State& state) {
    FloorOf(state, TwentyPages(Road::Get().Card()));
}
BENCHMARK(BM_Floor20Pages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The hand-over alone: kyvspool's submit of the card to the held printer (the picture read, turned into the
// filter's bitmap and queued), part of every road through the spooler and of none of their floors.
void BM_Submit(benchmark::State& state) {
    Road& road = Road::Get();
    spl::PrinterRecord printer;
    spl::GetPrinterRecord(kPrinter, &printer);
    printer.status |= spl::kStatusPaused;
    spl::UpdatePrinterRecord(printer);
    for (auto _ : state) {
        const int64_t start = NowUs();
        std::string output;
        if (road.Kyvspool({"job", "submit", kPrinter, "--page", road.Card()}, &output) != 0) {
            Fail(state, "kyvspool failed");
            break;
        }
        state.SetIterationTime(static_cast<double>(NowUs() - start) / 1e6);
        spl::CancelJob(static_cast<uint32_t>(std::strtoul(output.c_str(), nullptr, 10)));
    }
    printer.status &= ~spl::kStatusPaused;
    spl::UpdatePrinterRecord(printer);
}
BENCHMARK(BM_Submit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_TarnFloor(benchmark::State& state) {
    const std::string folder = kyvtest::MakeTempFolder("printroad-tarnfloor.");
    std::ofstream(folder + "/settings.txt", std::ios::binary)
        << "GHighQualityMode\r\nON\r\nGRibbonType\r\nRC_YMCKO\r\n";
    BareReader reader;
    for (auto _ : state) {
        const int64_t start = NowUs();
        if (kyvtest::RunProgram(kyvtest::BinDir() + "/DriverBench",
                                {"-e", "-o", folder + "/settings.txt", "-f", folder + "/job.prn", Road::Get().Card()},
                                60000) != 0 ||
            !reader.Write(ReadFile(folder + "/job.prn"))) {
            Fail(state, "DriverBench or the write failed");
            break;
        }
        state.SetIterationTime(static_cast<double>(NowUs() - start) / 1e6);
    }
    kyvtest::RemoveTree(folder);
}
BENCHMARK(BM_TarnFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The steps of the road, by the print log's request lines, and the status readings each one needs by the
// algorithm of its step (the stream through the spooler frees the printer's session with its last card, so
// that the end of document and the closing read no printer information; the framework service's checkpoints
// come inside its stream, while the job still holds the session).
struct Step {
    const char* logText; // the print log's text before " Request" / " Result"
    const char* name;
    int spoolReadings;
    int tarnReadings;
    const char* why;
};
const Step kSteps[] = {
    {"Spooler Open Session", "open session", 5, 5,
     "connectivity check; session A's current session; the refresh read; progress write and read (owner checks)"},
    {"Spooler Duvo Checkpoint (starting)", "card start (Ss)", 2, 2, "syncro wait; the check"},
    {"Spooler Duvo Checkpoint (ending)  ", "end of side (Se)", 2, 2, "syncro wait; the check"},
    {"Spooler Duvo Checkpoint (ref.info)", "end of document", 2, 15,
     "syncro wait, one more each 100 ms while the printer still takes the data; the refresh read; [held session: "
     "progress write/read, five cleaning reads x2, cleaning status]"},
    {"Spooler Duvo Checkpoint (end)     ", "end (End)", 1, 1, "syncro wait"},
    {"Spooler Close Session", "close", 2, 2, "two readings (the session is no longer the job's: no refresh)"},
};

std::string Trim(const std::string& text) {
    size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

const Step* StepOf(const std::string& message, bool* request) {
    for (const Step& step : kSteps) {
        const std::string head = Trim(step.logText);
        if (message.compare(0, head.size(), head) == 0) {
            *request = message.find("Request", head.size()) != std::string::npos;
            return &step;
        }
    }
    return nullptr;
}

// The readings the Parts ask for before the road's end, for the Parts floor: every one after the first waits
// for the pacing.
int RequiredBeforeEnd(const std::string& road) {
    if (road == "TarnCard") {
        return 5 + 2 + 2 + 15 + 1 + 2;
    }
    if (road == "TwentyJobs") {
        return 20 * (5 + 2) + 19 * (2 + 2 + 1 + 2);
    }
    return 5 + 2; // open and card start come before the bytes
}

void PrintSteps(const std::string& road, const Window& window, const std::vector<LogLine>& log,
                const std::vector<Road::Seen>& journal) {
    const bool tarn = road == "TarnCard";
    std::printf("\n%s, last run: steps, their time and the status readings in each (required by the step's "
                "algorithm)\n",
                road.c_str());
    struct Open {
        const Step* step;
        int64_t from;
    };
    std::map<uint32_t, Open> open;
    int readings = 0;
    int required = 0;
    std::map<std::string, int> totals;
    for (const LogLine& line : log) {
        if (line.timeUs < window.start - 1000 || line.timeUs > window.end + 1000) {
            continue;
        }
        bool request = false;
        const Step* step = StepOf(line.message, &request);
        if (step == nullptr) {
            continue;
        }
        if (request) {
            open[line.job] = {step, line.timeUs};
            continue;
        }
        auto it = open.find(line.job);
        if (it == open.end() || it->second.step != step) {
            continue;
        }
        int n = 0;
        std::string commands;
        for (const auto& seen : journal) {
            if (seen.timeUs >= it->second.from && seen.timeUs <= line.timeUs + 999) {
                if (seen.kind == "status") {
                    ++n;
                } else if (seen.kind == "command" && seen.text.rfind("Psync", 0) != 0) {
                    commands += " " + seen.text;
                }
            }
        }
        const int need = tarn ? step->tarnReadings : step->spoolReadings;
        readings += n;
        required += need;
        if (road != "TwentyJobs" || totals.empty() || line.job == open.begin()->first) {
            std::printf("  %8.1f job %-4u %-18s %7.1f ms  readings %2d (required %2d: %s)%s%s\n",
                        (it->second.from - window.start) / 1000.0, line.job, step->name,
                        (line.timeUs - it->second.from) / 1000.0, n, need, step->why,
                        commands.empty() ? "" : "; commands:", commands.c_str());
        }
        totals[step->name] += n;
        open.erase(it);
    }
    std::printf("  all steps: %d readings made, %d required\n", readings, required);
}

} // namespace

int main(int argc, char** argv) {
    kyvbench::RunAndPrint(argc, argv, [](const kyvbench::RunTable& table) {
        Road* road = Road::Existing();
        if (road == nullptr) {
            return;
        }
        const double pacing = Srmmtvp();
        const double floor = table.Time("BM_Floor/iterations:10/manual_time");
        const double floor20 = table.Time("BM_Floor20Pages/iterations:3/manual_time");
        const double tarnFloor = table.Time("BM_TarnFloor/iterations:10/manual_time");
        struct Row {
            const char* road;
            const char* run;
            double floor;
        };
        const Row rows[] = {
            {"OneCard", "BM_OneCard/iterations:5/manual_time", floor},
            {"TwentyJobs", "BM_TwentyJobs/iterations:1/manual_time", floor},
            {"OneJob20Pages", "BM_OneJob20Pages/iterations:2/manual_time", floor20},
            {"TarnCard", "BM_TarnCard/iterations:5/manual_time", tarnFloor},
        };
        std::printf("\nRoads (SRMMTVP %.0f ms): measured, floor, Parts floor (floor + (required readings - 1) x "
                    "SRMMTVP)\n",
                    pacing);
        std::printf("  %-14s %10s %10s %8s %10s %9s %10s\n", "road", "ms", "floor ms", "/ floor", "Parts ms", "/ Parts",
                    "cards/min");
        for (const Row& row : rows) {
            const double measured = table.Time(row.run);
            if (measured <= 0) {
                continue;
            }
            const int required = std::string(row.road) == "OneJob20Pages" ? 7 : RequiredBeforeEnd(row.road);
            const double parts = row.floor + (required - 1) * pacing;
            const double cards = std::string(row.road) == "TwentyJobs" ? 20 : 1;
            std::printf("  %-14s %10.0f %10.0f %8.2f %10.0f %9.2f %10.1f\n", row.road, measured, row.floor,
                        kyvbench::Ratio(measured, row.floor), parts, kyvbench::Ratio(measured, parts),
                        cards * 60000.0 / measured);
        }
        std::printf("  streams of one card: the filter alone made %zu bytes, the printer got %zu\n", gFloorStreamBytes,
                    gPrinterStreamBytes);
        std::printf("  kyvspool's submit alone: %.0f ms (in the roads through the spooler, in none of the floors)\n",
                    table.Time("BM_Submit/iterations:10/manual_time"));
        const std::vector<LogLine> log = PrintLogLines(road->PrintLog());
        for (const auto& runs : gRuns) {
            std::printf("\n%s, each run: to the open session's request, to its result, to the card start's result, "
                        "to the end (ms)\n",
                        runs.first.c_str());
            for (const Window& window : runs.second) {
                double openRequest = -1, openResult = -1, startResult = -1;
                for (const LogLine& line : log) {
                    if (line.timeUs < window.start || line.timeUs > window.end) {
                        continue;
                    }
                    const double at = (line.timeUs - window.start) / 1000.0;
                    if (openRequest < 0 && line.message.rfind("Spooler Open Session Request", 0) == 0) {
                        openRequest = at;
                    } else if (openResult < 0 && line.message.rfind("Spooler Open Session Result", 0) == 0) {
                        openResult = at;
                    } else if (startResult < 0 &&
                               line.message.rfind("Spooler Duvo Checkpoint (starting) Result", 0) == 0) {
                        startResult = at;
                    }
                }
                std::printf("  %8.1f %8.1f %8.1f %8.1f\n", openRequest, openResult, startResult,
                            (window.done - window.start) / 1000.0);
            }
            PrintSteps(runs.first, runs.second.back(), log, road->Journal());
        }
    });
    Road::Release();
    return 0;
}
