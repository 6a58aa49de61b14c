// RAW jobs from the spooler to the virtual card printer: kyvspool sets up "Virtual Card Printer" on a TCP port
// of the emulator's address, the delivery program sends each job through the printer I/O library, and the
// job's row tells what happened.
#include "platform/PrinterApi.h"
#include "platform/Spooler.h"
#include "platform/Text.h"
#include "platform/WinError.h"

#include "ChildProcess.h"
#include "TempMachineRoot.h"
#include "WaitUntil.h"
#include "emulator/EmulatorControl.h"
#include "emulator/EmulatorProcess.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace platform;
using namespace platform::spooler;

namespace {

constexpr const char* kPrinter = "Virtual Card Printer";
// SetUp passes the emulator's address separately through --address, so this is only the name by
// which the printer refers to its port.
constexpr const char* kPort = "IP_127.0.0.1";

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 15000) {
    return kyvtest::WaitUntil(condition, timeoutMs);
}

// A failed record lookup counts as "not yet" and is tried again until the timeout. True means only
// that the job ended, as Printed or as Error, so callers must still check job->state.
bool WaitForOutcome(uint32_t jobId, JobRecord* job) {
    return WaitUntil([&] {
        return GetJobRecord(jobId, job) == kErrorSuccess &&
               (job->state == JobState::Printed || job->state == JobState::Error);
    });
}

// Job bytes the emulator keeps apart from commands (no ESC in them): every byte value but 0x1B.
std::string Payload(size_t size, int seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        // Because 31 is odd, each run of 256 bytes goes through all 256 values once, and the seed
        // shifts the starting point so that two payloads differ. With seed 1 the bytes begin 1,
        // 32, 63; index 166 gives 5147 & 0xFF = 0x1B, which the next line turns into 'e'.
        char c = static_cast<char>((i * 31 + static_cast<size_t>(seed)) & 0xFF);
        bytes[i] = c == '\x1b' ? 'e' : c;
    }
    return bytes;
}

class SpoolerEmulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv(kDeliveryProgramVariable); // the real delivery program, beside the spooler library
        ::unsetenv("KYVERN_AS_USER");
        // The order matters: the control path and the address are asked of a started emulator, and
        // the printer is added last because it names both the driver and the port.
        ASSERT_TRUE(emulator_.Start()) << emulator_.LastError();
        ASSERT_TRUE(control_.Connect(emulator_.ControlPath())) << control_.LastError();
        ASSERT_EQ(Kyvspool({"driver", "add", "Kyvern Card Driver", "--manufacturer", "Kyvern"}), 0);
        ASSERT_EQ(Kyvspool({"port", "add", kPort, "--monitor", "TCPMON.DLL", "--address", emulator_.Address()}), 0);
        ASSERT_EQ(Kyvspool({"printer", "add", kPrinter, "--driver", "Kyvern Card Driver", "--port", kPort, "--bidi"}),
                  0);
    }

    void TearDown() override {
        // Runs before the members are destroyed, so a delivery still at work does not lose the
        // emulator or the machine root under it.
        EXPECT_TRUE(WaitUntil([] { return !IsDeliveryRunning(kPrinter); }));
    }

    int Kyvspool(const std::vector<std::string>& args, std::string* output = nullptr) {
        return kyvtest::RunProgram(kyvtest::BinDir() + "/kyvspool", args, 30000, output);
    }

    // Everything the emulator received, in order.
    std::string Received() {
        std::vector<kyvemu::EmulatorJournalEntry> entries;
        EXPECT_TRUE(control_.Journal(&entries)) << control_.LastError();
        std::string bytes;
        for (const auto& entry : entries) {
            // Joining the entries drops their boundaries, so a job that arrived in several pieces
            // still compares equal to its payload.
            bytes += entry.bytes;
        }
        return bytes;
    }

    bool WaitForReceived(const std::string& expected) {
        // The whole journal must match, so stray or repeated bytes fail as well as missing ones.
        // No test here clears it, so a later job is expected after the earlier ones.
        return WaitUntil([&] { return Received() == expected; }, 10000);
    }

    uint32_t JobCount() {
        std::u16string name = Utf8ToUtf16(kPrinter);
        PrinterHandle handle = nullptr;
        PRINTER_DEFAULTSW defaults = {u"RAW", nullptr, PRINTER_ACCESS_USE};
        EXPECT_TRUE(OpenPrinterW(name.c_str(), &handle, &defaults));
        uint32_t needed = 0;
        // The first call has no buffer and is expected to fail; it is made for the size it leaves
        // in needed, which covers the structure and the strings it points to.
        EXPECT_FALSE(GetPrinterW(handle, 2, nullptr, 0, &needed));
        std::vector<uint8_t> buffer(needed);
        EXPECT_TRUE(GetPrinterW(handle, 2, buffer.data(), needed, &needed));
        uint32_t jobs = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())->cJobs;
        ClosePrinter(handle);
        return jobs;
    }

    kyvtest::TempMachineRoot root_;
    kyvemu::EmulatorProcess emulator_;
    kyvemu::EmulatorControl control_;
};

TEST_F(SpoolerEmulatorTest, RawJobArrivesByteExactAndIsRecordedPrinted) {
    std::string payload = Payload(150000, 1);
    std::u16string name = Utf8ToUtf16(kPrinter);
    PrinterHandle handle = nullptr;
    PRINTER_DEFAULTSW defaults = {u"RAW", nullptr, PRINTER_ACCESS_USE};
    ASSERT_TRUE(OpenPrinterW(name.c_str(), &handle, &defaults)) << GetLastError();
    DOC_INFO_1W doc = {u"badge 42", nullptr, u"RAW"};
    uint32_t job = StartDocPrinterW(handle, 1, reinterpret_cast<uint8_t*>(&doc));
    // Zero is the failure value of StartDocPrinterW; any other value is the job id used to look up
    // the record below.
    ASSERT_NE(job, 0u) << GetLastError();
    ASSERT_TRUE(StartPagePrinter(handle));
    uint32_t written = 0;
    ASSERT_TRUE(WritePrinter(handle, payload.data(), static_cast<uint32_t>(payload.size()), &written));
    ASSERT_TRUE(EndPagePrinter(handle));
    ASSERT_TRUE(EndDocPrinter(handle)); // returns at once; the delivery sends the job
    ClosePrinter(handle);

    JobRecord record;
    ASSERT_TRUE(WaitForOutcome(job, &record));
    EXPECT_EQ(record.state, JobState::Printed) << record.message;
    EXPECT_EQ(record.bytesPrinted, payload.size());
    EXPECT_EQ(record.document, "badge 42");
    EXPECT_TRUE(WaitForReceived(payload));
    // A finished job no longer counts in the queue, though its record could still be read above.
    EXPECT_EQ(JobCount(), 0u);

    // The administration command submits as well, and waits for the outcome.
    std::string file = root_.Path() + "/second.prn";
    std::string second = Payload(4000, 7);
    {
        std::ofstream out(file, std::ios::binary);
        out << second;
    }
    EXPECT_EQ(Kyvspool({"job", "submit", kPrinter, file, "--wait", "15000"}), 0);
    EXPECT_TRUE(WaitForReceived(payload + second));
}

TEST_F(SpoolerEmulatorTest, StoppedPrinterGivesAnErrorNeverPrinted) {
    ASSERT_TRUE(emulator_.Stop());
    uint32_t job = 0;
    // Submitting succeeds even with the printer gone, since it only queues the job; the failure
    // shows later in the job's record.
    ASSERT_EQ(SubmitRawJob(kPrinter, "lost", std::vector<uint8_t>(100, 'x'), &job), kErrorSuccess);
    JobRecord record;
    ASSERT_TRUE(WaitForOutcome(job, &record));
    EXPECT_EQ(record.state, JobState::Error);
    EXPECT_NE(record.lastError, kErrorSuccess);
    EXPECT_FALSE(record.message.empty());
    EXPECT_EQ(record.bytesPrinted, 0u);
    EXPECT_EQ(JobCount(), 0u);
}

TEST_F(SpoolerEmulatorTest, WorkOfflineHoldsJobsAndTheyCount) {
    ASSERT_EQ(Kyvspool({"printer", "set", kPrinter, "--offline", "on"}), 0);
    std::string first = Payload(1000, 3);
    std::string second = Payload(2000, 5);
    uint32_t a = 0;
    uint32_t b = 0;
    ASSERT_EQ(SubmitRawJob(kPrinter, "a", std::vector<uint8_t>(first.begin(), first.end()), &a), kErrorSuccess);
    ASSERT_EQ(SubmitRawJob(kPrinter, "b", std::vector<uint8_t>(second.begin(), second.end()), &b), kErrorSuccess);
    EXPECT_EQ(JobCount(), 2u); // what a tool checks before it talks to the printer itself
    EXPECT_FALSE(IsDeliveryRunning(kPrinter));
    EXPECT_EQ(Received(), "");

    ASSERT_EQ(Kyvspool({"printer", "set", kPrinter, "--offline", "off"}), 0);
    JobRecord record;
    // Job b was queued last, so it is waited for first; a then gets its own wait, and record is
    // reused for it.
    ASSERT_TRUE(WaitForOutcome(b, &record));
    EXPECT_EQ(record.state, JobState::Printed) << record.message;
    ASSERT_TRUE(WaitForOutcome(a, &record));
    EXPECT_EQ(record.state, JobState::Printed) << record.message;
    // The 1000 bytes of a must come before the 2000 of b, which shows that held jobs leave in the
    // order they were submitted.
    EXPECT_TRUE(WaitForReceived(first + second));
    EXPECT_EQ(JobCount(), 0u);
}

} // namespace
