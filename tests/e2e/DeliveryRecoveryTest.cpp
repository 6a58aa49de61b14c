// A job that fails in the middle must not hold the printer from the next one. The centre service supervises an
// emulated printer; a job is delivered through the spooler's delivery program (kyvdeliver) and the language
// monitor's broker flow, and then either its delivery process is killed or the printer stalls for longer than
// the delivery's write time-out and continues. Each time the failed job ends in error, the printer's journal
// never sees it sent again, and the next job prints soon after.
#include "ProcFields.h"
#include "ScopedEnv.h"
#include "TempMachineRoot.h"
#include "WaitUntil.h"
#include "process_support/CentreProcess.h"

#include "platform/Event.h"
#include "platform/Spooler.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace spl = platform::spooler;

// Larger than what the loopback connection holds while the printer takes nothing (the sender's buffer grows up
// to the system's most, the receiver's stays small while nothing is read), so that a stalled printer leaves
// the delivery blocked in the middle of the job.
size_t StalledJobPayloadBytes() {
    size_t minimum = 0;
    size_t initial = 0;
    size_t most = 4 << 20;
    std::ifstream("/proc/sys/net/ipv4/tcp_wmem") >> minimum >> initial >> most;
    return most + (8 << 20);
}
// How soon the job after a failed one must have printed once the printer is usable again.
constexpr int kNextJobMs = 30000;

std::string ReadWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The delivery process of the printer in this test's machine root (build/bin's kyvdeliver, started for this
// printer with this root), 0 when none runs.
pid_t DeliveryPid(const std::string& printer) {
    const std::string program = kyvtest::BinDir() + "/kyvdeliver";
    const std::string rootSetting = std::string("KYVERN_ROOT=") + std::getenv("KYVERN_ROOT");
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return 0;
    }
    pid_t found = 0;
    while (dirent* entry = ::readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::string folder = "/proc/" + name;
        char exe[4096] = {};
        const ssize_t length = ::readlink((folder + "/exe").c_str(), exe, sizeof(exe) - 1);
        if (length <= 0 || std::string(exe, static_cast<size_t>(length)) != program) {
            continue;
        }
        const std::vector<std::string> arguments = kyvtest::ProcFields(folder + "/cmdline");
        const std::vector<std::string> environment = kyvtest::ProcFields(folder + "/environ");
        bool sameRoot = false;
        for (const std::string& setting : environment) {
            sameRoot = sameRoot || setting == rootSetting;
        }
        if (arguments.size() == 2 && arguments[1] == printer && sameRoot) {
            found = static_cast<pid_t>(std::stol(name));
            break;
        }
    }
    ::closedir(proc);
    return found;
}

// A card job whose data carries a text of its own, so the journal tells the jobs apart.
std::vector<uint8_t> CardJob(const std::string& tag, size_t payloadBytes) {
    std::string payload = tag;
    payload.reserve(payloadBytes);
    while (payload.size() < payloadBytes) {
        payload.push_back(static_cast<char>('a' + payload.size() % 23));
    }
    const std::string text = "\x1b"
                             "Echo;" +
                             tag + "\r<HEADER><DOC Duplex=0><DUVO><BINARY Size=" + std::to_string(payload.size()) +
                             ">" + payload + "</BINARY></DUVO></DOC><END>\x1b" + "Echo;done\r";
    return std::vector<uint8_t>(text.begin(), text.end());
}

spl::JobRecord JobOf(uint32_t id) {
    spl::JobRecord record;
    spl::GetJobRecord(id, &record);
    return record;
}

// The emulator's job entries that hold the tag: how many, and how many of them whole.
struct Sightings {
    int seen = 0;
    int whole = 0;
};

class DeliveryRecovery : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(printer_.Ok()) << printer_.Error();
        centretest::CentreService::EnableDebugLog();
        centre_ = std::make_unique<centretest::CentreService>(std::map<std::string, std::string>{
            {"PrintLogIsRelativeOutputdir", "false"}, {"PrintLogOutputdir", root_.Path() + "/printlog"}});
        ASSERT_TRUE(centre_->Start());
        ASSERT_FALSE(centre_->WaitForSupervision(printer_.Name(), 30000).empty()) << centre_->DebugLog();
        // Jobs are taken once the status manager has made the printer its own.
        ASSERT_TRUE(kyvtest::WaitUntil(
            [&] { return centre_->DebugLog().find("[PrinterInit] [pass]") != std::string::npos; }, 30000))
            << centre_->DebugLog();
    }

    void TearDown() override {
        if (centre_) {
            printer_.Control().SetStall(false);
            EXPECT_EQ(centre_->Stop(), 0);
        }
    }

    Sightings Seen(const std::string& tag) {
        Sightings sightings;
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        EXPECT_TRUE(printer_.Control().Journal(&entries)) << printer_.Control().LastError();
        for (const auto& entry : entries) {
            if (entry.kind == "job" && entry.bytes.find(tag) != std::string::npos) {
                ++sightings.seen;
                sightings.whole += entry.complete ? 1 : 0;
            }
        }
        return sightings;
    }

    // Submits a job that the printer stalls in (once the job's data begins to arrive) and waits until its
    // delivery has written part of it: the rest cannot go (the delivery records what the port took after
    // every block).
    uint32_t SubmitStalledJob(const std::string& tag, kyvemu::EmulatorControl::StallAt at) {
        EXPECT_TRUE(printer_.Control().SetStall(true, at)) << printer_.Control().LastError();
        uint32_t job = 0;
        EXPECT_EQ(spl::SubmitRawJob(printer_.Name(), tag + ".prn", CardJob(tag, StalledJobPayloadBytes()), &job),
                  platform::kErrorSuccess);
        // A short write time-out may already have failed the job by the time it is looked at.
        EXPECT_TRUE(kyvtest::WaitUntil(
            [&] {
                const spl::JobRecord record = JobOf(job);
                return (record.state == spl::JobState::Printing || record.state == spl::JobState::Error) &&
                       record.bytesPrinted > 0;
            },
            60000))
            << centre_->DebugLog();
        return job;
    }

    // The printer as its clients see it: supervised and initialised by the centre ("Local\SUPENABLED" and
    // "Local\OFFLINE" of its ID both clear).
    bool TakenOverByTheCentre() {
        const std::string id = centretest::CentreService::StoredPrinterId(printer_.Name());
        for (const char* name : {"Local\\SUPENABLED", "Local\\OFFLINE"}) {
            auto event = platform::Event::Open(name + id);
            if (!event || event->IsSignalled()) {
                return false;
            }
        }
        return true;
    }

    // The centre opened the job's session and passed its card start (it was printed supervised).
    bool PrintedSupervised(const std::string& document) {
        const std::string log = ReadWhole(root_.Path() + "/printlog/Prnlog.log");
        return log.find("Spooler Duvo Checkpoint (starting) Result >" + printer_.Name() + ">" + document) !=
               std::string::npos;
    }

    std::string Diagnostics() {
        return centre_->DebugLog() + "\n--- print log ---\n" + ReadWhole(root_.Path() + "/printlog/Prnlog.log");
    }

    // The next job prints under the centre's supervision within its time; the failed one stays in error and
    // the printer never received it whole, nor twice.
    void ExpectTheNextJobPrintsAndTheFailedOneStaysFailed(uint32_t first) {
        uint32_t second = 0;
        ASSERT_EQ(spl::SubmitRawJob(printer_.Name(), "second.prn", CardJob("SECOND-JOB", 4096), &second),
                  platform::kErrorSuccess);
        std::string message;
        EXPECT_TRUE(centretest::WaitJobPrinted(second, printer_.Name(), kNextJobMs, &message)) << message << "\n"
                                                                                               << Diagnostics();
        EXPECT_TRUE(PrintedSupervised("second.prn")) << Diagnostics();

        EXPECT_EQ(JobOf(first).state, spl::JobState::Error);
        const Sightings firstSeen = Seen("FIRST-JOB");
        EXPECT_LE(firstSeen.seen, 1);
        EXPECT_EQ(firstSeen.whole, 0);
        EXPECT_EQ(Seen("SECOND-JOB").whole, 1);
    }

    kyvtest::TempMachineRoot root_;
    kyvtest::ScopedEnv delivery_{spl::kDeliveryProgramVariable, kyvtest::BinDir() + "/kyvdeliver"};
    centretest::EmulatedPrinter printer_{"Duvo Recovery " + std::to_string(::getpid())};
    std::unique_ptr<centretest::CentreService> centre_;
};

TEST_F(DeliveryRecovery, KilledDeliveryLeavesThePrinterFreeForTheNextJob) {
    // Only the job's link stalls: the centre goes on seeing the printer while the delivery is stuck in the job.
    const uint32_t first = SubmitStalledJob("FIRST-JOB", kyvemu::EmulatorControl::StallAt::kJobLink);
    const pid_t delivery = DeliveryPid(printer_.Name());
    ASSERT_NE(delivery, 0);
    ASSERT_EQ(::kill(delivery, SIGKILL), 0);
    ASSERT_TRUE(kyvtest::WaitUntil([&] { return ::kill(delivery, 0) != 0; }, 10000));
    ASSERT_TRUE(printer_.Control().SetStall(false)) << printer_.Control().LastError();

    // The next job starts a new delivery, which finds the first one left printing.
    ExpectTheNextJobPrintsAndTheFailedOneStaysFailed(first);
}

TEST_F(DeliveryRecovery, PrinterStalledPastTheWriteTimeoutPrintsTheNextJobWhenItContinues) {
    // The delivery's write time-out (a minute as shipped) shortened through its environment setting.
    kyvtest::ScopedEnv writeTimeout{"KYVERN_DELIVERY_WRITE_TIMEOUT_MS", "3000"};
    const uint32_t first = SubmitStalledJob("FIRST-JOB", kyvemu::EmulatorControl::StallAt::kJob);
    // The delivery gives the job up after its write time-out while the printer takes nothing.
    ASSERT_TRUE(kyvtest::WaitUntil([&] { return JobOf(first).state == spl::JobState::Error; }, 60000)) << Diagnostics();
    ASSERT_TRUE(printer_.Control().SetStall(false)) << printer_.Control().LastError();

    // Once the centre has the printer back, the next job is printed under its supervision.
    ASSERT_TRUE(kyvtest::WaitUntil([&] { return TakenOverByTheCentre(); }, kNextJobMs)) << Diagnostics();
    ExpectTheNextJobPrintsAndTheFailedOneStaysFailed(first);
}

} // namespace
