// Jobs from the handle calls to the port: the delivery process, its outcomes, work-offline, page jobs and
// their filter, and the error paths with a deliberately failing transport.
#include "SpoolerTestSupport.h"

#include "platform/DevMode.h"
#include "platform/JobDelivery.h"
#include "platform/MachineDb.h"
#include "platform/MachineRoot.h"

#include <atomic>

using namespace spoolertest;

namespace {

// Drives spooled jobs from submission to the state, error and byte count kept in their job
// records, in two ways. JobDeliveryTest adds a driver, port and printer, submits jobs and waits
// while a delivery outside the test writes them to a file. InProcessDeliveryTest puts an idle
// program in place of that delivery and runs JobDelivery itself, over a FakeTransport that fails
// or cancels on request. There a FakeBehaviour owned by the test carries the settings in and the
// received bytes out, so it must outlive the run. In both, the port and printer records have to
// exist before a job is submitted.
std::string Filter() {
    return kyvtest::TestsDir() + "/spooler_test_filter";
}

class JobDeliveryTest : public SpoolerTest {};

// Sends a long binary job and a short one through a single handle. Comparing the port file with
// both payloads joined shows order and content at once, since lost, added or swapped data would
// change the string.
TEST_F(JobDeliveryTest, RawJobsArriveInOrderAndAreRecordedPrinted) {
    std::string out = FilePath("port.out");
    AddFilePrinter(kPrinter, "FILE1", out);
    PrinterHandle handle = Open(kPrinter, PRINTER_ACCESS_USE);
    std::string first(200000, '\0');
    for (size_t i = 0; i < first.size(); ++i) {
        // 7 shares no factor with 256, so each run of 256 bytes holds every value once, zeros and
        // line ends included. Data treated as text somewhere on the way would therefore fail the
        // comparison.
        first[i] = static_cast<char>(i * 7 + 3); // several blocks of every byte value
    }
    uint32_t a = PrintRaw(handle, "first", first);
    uint32_t b = PrintRaw(handle, "second",
                          "\x1b"
                          "Rfv\r");
    ClosePrinter(handle);
    JobRecord jobA;
    JobRecord jobB;
    // Both outcomes are awaited before the output is read, because delivery goes on after the
    // handle is closed.
    ASSERT_TRUE(WaitForOutcome(a, &jobA));
    ASSERT_TRUE(WaitForOutcome(b, &jobB));
    EXPECT_EQ(jobA.state, JobState::Printed) << jobA.message;
    EXPECT_EQ(jobB.state, JobState::Printed) << jobB.message;
    EXPECT_EQ(jobA.bytesPrinted, first.size());
    // ESC, R, f, v and CR: five bytes.
    EXPECT_EQ(jobB.bytesPrinted, 5u);
    EXPECT_EQ(jobA.pagesPrinted, 1u);
    EXPECT_EQ(ReadFile(out), first + "\x1b"
                                     "Rfv\r");
    EXPECT_FALSE(PathExists(JobSpoolPath(a, kJobTypeRaw))); // printed jobs keep no data
    // Starts at a value the queue cannot have here, so the zero below proves that the call wrote
    // the count.
    uint32_t count = 99;
    EXPECT_EQ(CountPendingJobs(kPrinter, &count), kErrorSuccess);
    EXPECT_EQ(count, 0u);
}

TEST_F(JobDeliveryTest, FailedDeliveryIsAnErrorNeverPrinted) {
    struct Case {
        const char* port;
        const char* file;
        uint32_t error;
    } cases[] = {
        {"FULL", "/dev/full", kErrorWriteFault},                        // every write fails
        {"NOWHERE", "/nonexistent-folder/out.prn", kErrorPathNotFound}, // the port cannot be opened
    };
    for (const Case& c : cases) {
        std::string printer = std::string("Printer on ") + c.port;
        AddFilePrinter(printer, c.port, c.file);
        uint32_t job = 0;
        // Submission succeeds although the port is unusable. The failure shows only later, in the
        // job record.
        ASSERT_EQ(SubmitRawJob(printer, "doc", std::vector<uint8_t>(1000, 'x'), &job), kErrorSuccess);
        JobRecord record;
        ASSERT_TRUE(WaitForOutcome(job, &record)) << c.port;
        EXPECT_EQ(record.state, JobState::Error) << c.port;
        EXPECT_EQ(record.lastError, c.error) << c.port;
        EXPECT_FALSE(record.message.empty());
        // Neither a port that fails to open nor a write that is refused may count as printed
        // bytes.
        EXPECT_EQ(record.bytesPrinted, 0u);
        // A failed job keeps its data (it can be restarted) and no longer counts as undelivered.
        EXPECT_TRUE(PathExists(JobSpoolPath(job, kJobTypeRaw)));
        uint32_t count = 99;
        EXPECT_EQ(CountPendingJobs(printer, &count), kErrorSuccess);
        EXPECT_EQ(count, 0u);
    }
}

TEST_F(JobDeliveryTest, WorkOfflineHoldsJobsUntilThePrinterIsOnline) {
    std::string out = FilePath("held.out");
    // The offline attribute is set when the printer is created, so there is no moment in which a
    // delivery could take the first job.
    AddFilePrinter(kPrinter, "FILE1", out, kAttributeQueued | kAttributeLocal | kAttributeWorkOffline);
    uint32_t first = 0;
    uint32_t second = 0;
    ASSERT_EQ(SubmitRawJob(kPrinter, "one", {'1'}, &first), kErrorSuccess);
    ASSERT_EQ(SubmitRawJob(kPrinter, "two", {'2', '2'}, &second), kErrorSuccess);
    PrinterHandle handle = Open(kPrinter);
    std::vector<uint8_t> info =
        FetchRecord([&](uint8_t* b, uint32_t n, uint32_t* needed) { return GetPrinterW(handle, 2, b, n, needed); });
    // The structure lies inside the info buffer and is not a copy. The buffer must stay alive
    // while it is used, and a change made through the pointer is a change to info.
    PRINTER_INFO_2W* printer = reinterpret_cast<PRINTER_INFO_2W*>(info.data());
    EXPECT_EQ(printer->cJobs, 2u);
    EXPECT_EQ(printer->Status & PRINTER_STATUS_OFFLINE, PRINTER_STATUS_OFFLINE);
    EXPECT_FALSE(IsDeliveryRunning(kPrinter));
    JobRecord record;
    ASSERT_EQ(GetJobRecord(first, &record), kErrorSuccess);
    EXPECT_EQ(record.state, JobState::Queued);
    // The output file would appear once the port was opened, so its absence shows that the held
    // jobs never got that far.
    EXPECT_FALSE(PathExists(out));

    // Going online (as the centre service does: level 2 with the bit cleared) sends what was held.
    printer->Attributes &= ~PRINTER_ATTRIBUTE_WORK_OFFLINE;
    // Passes back the same buffer, which now has the offline bit cleared and the other fields as
    // they were read.
    ASSERT_TRUE(SetPrinterW(handle, 2, info.data(), 0)) << GetLastError();
    ASSERT_TRUE(WaitForOutcome(second, &record));
    EXPECT_EQ(record.state, JobState::Printed);
    ASSERT_TRUE(WaitForOutcome(first, &record));
    EXPECT_EQ(record.state, JobState::Printed);
    // Job one is \"1\" and job two is \"22\", so \"122\" shows that held jobs leave in the order
    // they were submitted. The reverse order would give \"221\".
    EXPECT_EQ(ReadFile(out), "122");
    ClosePrinter(handle);
}

TEST_F(JobDeliveryTest, FailedJobsCanBeRestarted) {
    std::string out = FilePath("restart.out");
    // The folder \"later\" does not exist yet, so the first delivery cannot open its output file.
    // Creating the folder further down is all that changes before the restart.
    ASSERT_EQ(AddPortRecord(PortRecord{"LATER", kMonitorLocal, FilePath("later/out.prn"), ""}), kErrorSuccess);
    PrinterRecord record;
    record.name = kPrinter;
    record.driver = kDriver;
    record.port = "LATER";
    ASSERT_EQ(AddPrinterRecord(record), kErrorSuccess);
    uint32_t job = 0;
    ASSERT_EQ(SubmitRawJob(kPrinter, "retry me", {'o', 'k'}, &job), kErrorSuccess);
    JobRecord outcome;
    ASSERT_TRUE(WaitForOutcome(job, &outcome));
    ASSERT_EQ(outcome.state, JobState::Error);
    ASSERT_TRUE(MakeFolders(FilePath("later")));
    PrinterHandle handle = Open(kPrinter, PRINTER_ACCESS_USE);
    // The restart sends the data kept from the failed attempt; the test does not submit the job
    // again.
    ASSERT_TRUE(SetJobW(handle, job, 0, nullptr, JOB_CONTROL_RESTART)) << GetLastError();
    ASSERT_TRUE(WaitForOutcome(job, &outcome));
    EXPECT_EQ(outcome.state, JobState::Printed) << outcome.message;
    EXPECT_EQ(ReadFile(FilePath("later/out.prn")), "ok");
    EXPECT_FALSE(SetJobW(handle, job, 0, nullptr, JOB_CONTROL_RESTART)); // printed: nothing left to restart
    ClosePrinter(handle);
}

TEST_F(JobDeliveryTest, PageJobsGoThroughTheDriversFilter) {
    DriverRecord driver;
    driver.name = "Filtering Driver";
    driver.filter = Filter();
    driver.filterArguments = {"concat"};
    ASSERT_EQ(AddDriverRecord(driver), kErrorSuccess);
    std::string out = FilePath("pages.out");
    ASSERT_EQ(AddPortRecord(PortRecord{"FILE1", kMonitorLocal, out, ""}), kErrorSuccess);
    PrinterRecord printer;
    printer.name = kPrinter;
    printer.driver = driver.name;
    printer.port = "FILE1";
    ASSERT_EQ(AddPrinterRecord(printer), kErrorSuccess);
    std::vector<uint8_t> devMode;
    ASSERT_EQ(GetGlobalDevMode(kPrinter, &devMode), kErrorSuccess);
    uint32_t job = 0;
    // The two bitmaps differ in size and colour, so swapped or repeated pages would change the
    // output.
    const std::vector<uint8_t> front = SolidBmp(2, 1, 0, 0, 0xFF), back = SolidBmp(1, 2, 0xFF, 0, 0);
    ASSERT_EQ(SubmitPageJob(kPrinter, "two faces", devMode, {PageImage{front}, PageImage{back}}, &job), kErrorSuccess);
    JobRecord record;
    ASSERT_TRUE(WaitForOutcome(job, &record));
    ASSERT_EQ(record.state, JobState::Printed) << record.message;
    // The pages as the filter finds them: already the card bitmaps (these two are, byte for byte).
    std::string expected = "JOB " + std::to_string(job) + " 2 " + std::to_string(devMode.size()) + "\n" +
                           std::string(front.begin(), front.end()) + std::string(back.begin(), back.end());
    // The filter's header gives the job id, the page count and the size of the device settings,
    // followed by the raw pages. Job 7 with 220 bytes of settings would start with \"JOB 7 2 220\"
    // and a line end.
    EXPECT_EQ(ReadFile(out), expected);
    // The count covers what the filter produced, header line included, and not just the size of
    // the submitted bitmaps.
    EXPECT_EQ(record.bytesPrinted, expected.size());
    EXPECT_EQ(record.totalPages, 2u);
    // The delivery removes a printed job's data right after it records the job printed.
    EXPECT_TRUE(WaitUntil([&] { return !PathExists(JobSpoolPath(job, kJobTypePage)); }, 10000));
}

// A page that is no picture is refused when the job is submitted (13), and no job is left of it.
TEST_F(JobDeliveryTest, APageThatIsNoPictureIsRefusedAtSubmission) {
    DriverRecord driver;
    driver.name = "Filtering Driver";
    driver.filter = Filter();
    ASSERT_EQ(AddDriverRecord(driver), kErrorSuccess);
    ASSERT_EQ(AddPortRecord(PortRecord{"FILE1", kMonitorLocal, FilePath("out"), ""}), kErrorSuccess);
    PrinterRecord printer;
    printer.name = kPrinter;
    printer.driver = driver.name;
    printer.port = "FILE1";
    ASSERT_EQ(AddPrinterRecord(printer), kErrorSuccess);
    uint32_t job = 0;
    // The first page is valid and the second has only the BM signature and one more byte. One bad
    // page must refuse the whole job, even when a good page comes before it.
    EXPECT_EQ(
        SubmitPageJob(kPrinter, "page", {}, {PageImage{SolidBmp(1, 1, 0, 0, 0)}, PageImage{{'B', 'M', 'x'}}}, &job),
        kErrorInvalidData);
    std::vector<JobRecord> jobs;
    ASSERT_EQ(EnumJobRecords(kPrinter, &jobs), kErrorSuccess);
    EXPECT_TRUE(jobs.empty());
}

// Each case gets its own driver, port and printer, so a failed job or leftover output from one
// cannot affect the next.
TEST_F(JobDeliveryTest, FilterFailuresFailTheJobAndSendNothing) {
    struct Case {
        const char* driver;
        std::string filter;
        std::vector<std::string> arguments;
        uint32_t timeoutMs;
        uint32_t error;
    } cases[] = {
        {"Failing Filter", Filter(), {"fail"}, 10000, kErrorGenFailure},
        {"Hanging Filter", Filter(), {"hang"}, 300, kErrorTimeout},
        {"Missing Filter", "/nonexistent/filter", {}, 10000, kErrorFileNotFound},
        {"No Filter", "", {}, 10000, kErrorInvalidDatatype},
    };
    int index = 0;
    for (const Case& c : cases) {
        DriverRecord driver;
        driver.name = c.driver;
        driver.filter = c.filter;
        driver.filterArguments = c.arguments;
        // Only the hanging case gets a short limit, 300 ms, because it has to run into it. The
        // others get 10 s, so that a slow machine does not turn their error into a timeout.
        driver.filterTimeoutMs = c.timeoutMs;
        ASSERT_EQ(AddDriverRecord(driver), kErrorSuccess);
        // Counts up before use, giving FILE1 to FILE4 and a separate output file for each case.
        std::string port = "FILE" + std::to_string(++index);
        std::string out = FilePath(port + ".out");
        ASSERT_EQ(AddPortRecord(PortRecord{port, kMonitorLocal, out, ""}), kErrorSuccess);
        PrinterRecord printer;
        printer.name = c.driver;
        printer.driver = c.driver;
        printer.port = port;
        ASSERT_EQ(AddPrinterRecord(printer), kErrorSuccess);
        uint32_t job = 0;
        // A missing filter, or a driver with none, does not stop the submission. The job is
        // accepted and fails at delivery.
        ASSERT_EQ(SubmitPageJob(c.driver, "page", {}, {PageImage{SolidBmp(1, 1, 0, 0, 0)}}, &job), kErrorSuccess);
        JobRecord record;
        ASSERT_TRUE(WaitForOutcome(job, &record)) << c.driver;
        EXPECT_EQ(record.state, JobState::Error) << c.driver;
        EXPECT_EQ(record.lastError, c.error) << c.driver << ": " << record.message;
        EXPECT_EQ(ReadFile(out), "") << c.driver;
    }
}

// ---- The delivery in this process, with transports that fail on purpose ----

struct FakeBehaviour {
    // Makes each Open fail with a timeout error.
    bool failOpen = false;
    size_t failAfterBytes = SIZE_MAX; // the write that would pass this count fails
    // Works once: the first write clears it, so later blocks and later jobs are not affected.
    bool cancelOnFirstWrite = false;
    uint32_t jobToCancel = 0;
    // Collects the bytes of every transport made for this run, in arrival order, so it shows the
    // order of jobs as well as their content.
    std::string received;
    // Counts attempts to open, failed ones included.
    int opens = 0;
};

// Stands in for a printer link. It keeps no state of its own: settings and results live in the
// shared FakeBehaviour, so they survive when a transport is destroyed.
class FakeTransport : public IJobTransport {
public:
    explicit FakeTransport(FakeBehaviour* behaviour) : b_(behaviour) {}
    bool Open(uint32_t* error, std::string* message) override {
        ++b_->opens;
        if (b_->failOpen) {
            *error = kErrorSemTimeout;
            *message = "connect timed out";
            return false;
        }
        return true;
    }
    // Takes the whole block, or takes what fits under the limit and reports a lost link. In both
    // cases written tells how many bytes were accepted, and a failed write can still have sent
    // some.
    bool Write(const uint8_t* data, size_t size, size_t* written, uint32_t* error, std::string* message) override {
        if (b_->cancelOnFirstWrite) {
            // Cleared before the cancel, so that the next write does not cancel again. The current
            // block is still accepted afterwards, which is how the test sees a cancel arrive with
            // a block in flight.
            b_->cancelOnFirstWrite = false;
            EXPECT_EQ(CancelJob(b_->jobToCancel), kErrorSuccess);
        }
        if (b_->received.size() + size > b_->failAfterBytes) {
            // Cannot go below zero, because accepted writes never take received past the limit.
            // With a limit of one block plus 10, the first block fits whole and the second is cut
            // to 10 bytes.
            size_t part = b_->failAfterBytes - b_->received.size();
            b_->received.append(reinterpret_cast<const char*>(data), part);
            *written = part;
            *error = kErrorNoData;
            *message = "link lost";
            return false;
        }
        b_->received.append(reinterpret_cast<const char*>(data), size);
        *written = size;
        return true;
    }
    bool Close(uint32_t*, std::string*) override { return true; }

private:
    FakeBehaviour* b_;
};

// Gives out transports that share one FakeBehaviour, whatever printer and port are asked for. It
// does not own the behaviour.
class FakeFactory : public IJobTransportFactory {
public:
    explicit FakeFactory(FakeBehaviour* behaviour) : b_(behaviour) {}
    std::unique_ptr<IJobTransport> CreateTransport(const PrinterRecord&, const PortRecord&) override {
        return std::make_unique<FakeTransport>(b_);
    }

private:
    FakeBehaviour* b_;
};

class InProcessDeliveryTest : public SpoolerTest {
protected:
    void SetUp() override {
        SpoolerTest::SetUp();
        // The layer's own delivery program does nothing here: this process delivers.
        ::setenv(kDeliveryProgramVariable, "/bin/true", 1);
        // The address only fills in the port record. Transports come from FakeFactory, so nothing
        // connects to it.
        ASSERT_EQ(AddPortRecord(PortRecord{"IP_1", kMonitorTcp, "127.0.0.1:9", ""}), kErrorSuccess);
        PrinterRecord record;
        record.name = kPrinter;
        record.driver = kDriver;
        record.port = "IP_1";
        ASSERT_EQ(AddPrinterRecord(record), kErrorSuccess);
    }

    // Runs one delivery over the printer's queue and returns the result of Run, which the tests
    // compare with the number of jobs handled, failed and cancelled ones included. The factory is
    // declared before the deliveries and so is destroyed after them.
    uint32_t Deliver(FakeBehaviour* behaviour) {
        FakeFactory factory(behaviour);
        JobDelivery delivery(kPrinter, &factory);
        EXPECT_TRUE(delivery.Initialize());
        // One delivery at a time: a second one for the same printer does not start.
        JobDelivery second(kPrinter, &factory);
        EXPECT_FALSE(second.Initialize());
        EXPECT_TRUE(IsDeliveryRunning(kPrinter));
        return delivery.Run();
    }
};

TEST_F(InProcessDeliveryTest, ALinkLostMidwayIsAnErrorWithTheBytesSent) {
    uint32_t job = 0;
    ASSERT_EQ(SubmitRawJob(kPrinter, "big", std::vector<uint8_t>(3 * JobDelivery::kBlockSize, 'z'), &job),
              kErrorSuccess);
    FakeBehaviour behaviour;
    // Puts the break inside the second of three blocks, so the test tells a partly sent block from
    // one sent whole or not at all.
    behaviour.failAfterBytes = JobDelivery::kBlockSize + 10;
    EXPECT_EQ(Deliver(&behaviour), 1u);
    JobRecord record;
    ASSERT_EQ(GetJobRecord(job, &record), kErrorSuccess);
    EXPECT_EQ(record.state, JobState::Error);
    EXPECT_EQ(record.lastError, kErrorNoData);
    EXPECT_EQ(record.message, "link lost");
    // One full block and the 10 bytes accepted before the failure: a partial write is counted too.
    EXPECT_EQ(record.bytesPrinted, JobDelivery::kBlockSize + 10);
    // The delivery object was destroyed when Deliver returned, and the printer must no longer
    // count as being delivered to.
    EXPECT_FALSE(IsDeliveryRunning(kPrinter));
}

TEST_F(InProcessDeliveryTest, ACancelDuringDeliveryRemovesTheJob) {
    uint32_t job = 0;
    uint32_t next = 0;
    ASSERT_EQ(SubmitRawJob(kPrinter, "cancelled", std::vector<uint8_t>(3 * JobDelivery::kBlockSize, 'c'), &job),
              kErrorSuccess);
    ASSERT_EQ(SubmitRawJob(kPrinter, "next", {'n'}, &next), kErrorSuccess);
    FakeBehaviour behaviour;
    behaviour.cancelOnFirstWrite = true;
    behaviour.jobToCancel = job;
    // The cancelled job and the one after it both count.
    EXPECT_EQ(Deliver(&behaviour), 2u);
    JobRecord record;
    EXPECT_EQ(GetJobRecord(job, &record), kErrorInvalidParameter); // gone
    EXPECT_FALSE(PathExists(JobSpoolPath(job, kJobTypeRaw)));
    // Stopped after the block in flight; the next job went out whole.
    EXPECT_EQ(behaviour.received, std::string(JobDelivery::kBlockSize, 'c') + "n");
    ASSERT_EQ(GetJobRecord(next, &record), kErrorSuccess);
    EXPECT_EQ(record.state, JobState::Printed);
}

TEST_F(InProcessDeliveryTest, UnreachablePrinterFailsEveryJobInTurn) {
    uint32_t a = 0;
    uint32_t b = 0;
    ASSERT_EQ(SubmitRawJob(kPrinter, "a", {'a'}, &a), kErrorSuccess);
    ASSERT_EQ(SubmitRawJob(kPrinter, "b", {'b'}, &b), kErrorSuccess);
    FakeBehaviour behaviour;
    behaviour.failOpen = true;
    EXPECT_EQ(Deliver(&behaviour), 2u);
    // One attempt for each job: a failed connection neither ends the run nor is tried again for
    // the same job.
    EXPECT_EQ(behaviour.opens, 2);
    for (uint32_t job : {a, b}) {
        JobRecord record;
        ASSERT_EQ(GetJobRecord(job, &record), kErrorSuccess);
        EXPECT_EQ(record.state, JobState::Error);
        EXPECT_EQ(record.lastError, kErrorSemTimeout);
    }
}

TEST_F(InProcessDeliveryTest, AJobLeftPrintingByADeadDeliveryIsNotSentAgain) {
    uint32_t job = 0;
    ASSERT_EQ(SubmitRawJob(kPrinter, "half sent", {'h'}, &job), kErrorSuccess);
    // A delivery that claimed the job (as it does before sending) and died: the row says printing.
    ASSERT_TRUE(MachineDb::Transaction([&](sqlite3* db) {
        DbStatement update(db, "UPDATE spl_jobs SET state = ?2 WHERE id = ?1");
        // The numbers refer to ?1 and ?2, not to the order in the text: the id is bound first
        // although the statement names the state first.
        update.Bind(1, static_cast<int64_t>(job)).Bind(2, static_cast<int64_t>(JobState::Printing));
        return update.Run();
    }));
    FakeBehaviour behaviour;
    Deliver(&behaviour);
    // Some of the job may already have reached the printer, so sending it again could print it
    // twice. The delivery must mark it as failed without writing a byte.
    EXPECT_EQ(behaviour.received, "");
    JobRecord record;
    ASSERT_EQ(GetJobRecord(job, &record), kErrorSuccess);
    EXPECT_EQ(record.state, JobState::Error);
    EXPECT_EQ(record.lastError, kErrorOperationAborted);
}

} // namespace
