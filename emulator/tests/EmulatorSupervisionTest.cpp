// What a supervising centre service reads of and sends to the printer: the job-data-taken bit that follows a
// job stream, the recovery commands and the mechanical error code, and a printer switched off and on.
#include "EmulatorFixture.h"

#include <chrono>
#include <unistd.h>

using emutest::ParseRawStatus;
using emutest::ReplyText;

namespace {

const char kEsc = '\x1b';

std::string Command(const std::string& text) {
    return std::string(1, kEsc) + text + "\r";
}

} // namespace

class EmulatorSupervision : public emutest::EmulatorFixture {
protected:
    // A loopback address of this test program's own, on a port outside the range the system hands out to
    // outgoing connections: nothing else can come to use the address while the printer is switched off (a
    // connection to a free port of that range may even meet itself).
    void SetUp() override {
        kyvemu::EmulatorProcessOptions options;
        const int pid = static_cast<int>(getpid());
        options.listen =
            "127.91." + std::to_string(pid % 250 + 1) + "." + std::to_string(pid / 250 % 250 + 1) + ":9100";
        StartEmulator(options);
    }
    bool JobDataTaken() {
        kyvemu::EmulatorState state;
        return control_.State(&state) && state.Flag("job_data_taken");
    }
    // Waits until the flag shows the value (the link thread applies the bytes after they arrive).
    bool WaitJobDataTaken(bool on) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (JobDataTaken() != on) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
        }
        return true;
    }
};

TEST_F(EmulatorSupervision, RawByte7Bit04CanFollowTheJobStreams) {
    const std::string head = Command("Psync;1;0") + "<HEADER>" + Command("Psid;2") + "</HEADER>";
    const std::string tail = Command("Psid;0") + Command("Psync;11;1") + "<END>" + Command("Psync;11;0");
    // By default the printer takes every byte as it comes: the bit stays set through a job.
    ASSERT_TRUE(JobDataTaken());
    auto first = Link();
    ASSERT_TRUE(first->Send(head));
    ASSERT_TRUE(first->SendCommand("Rsid")); // inside the job: not answered
    EXPECT_TRUE(first->NothingFor(200));
    EXPECT_TRUE(JobDataTaken());
    ASSERT_TRUE(first->Send(tail));
    ASSERT_TRUE(control_.WaitForJournal(
        [](const std::vector<kyvemu::EmulatorJournalEntry>& entries) {
            for (const auto& entry : entries) {
                if (entry.kind == "job" && entry.complete) {
                    return true;
                }
            }
            return false;
        },
        5000));

    // Following the jobs: clear while one arrives, set once it was taken whole.
    ASSERT_TRUE(control_.SetJobDataFollowsJobs(true));
    auto link = Link();
    ASSERT_TRUE(link->Send(head));
    EXPECT_TRUE(WaitJobDataTaken(false));
    EXPECT_EQ(ParseRawStatus(StatusByHalfClose()).raw[7] & 0x04, 0);
    ASSERT_TRUE(link->Send(tail));
    EXPECT_TRUE(WaitJobDataTaken(true));
    EXPECT_EQ(ParseRawStatus(StatusByHalfClose()).raw[7] & 0x04, 0x04);
}

TEST_F(EmulatorSupervision, RecoveryCommandsAndTheMechanicalErrorCode) {
    const struct {
        const char* command;
        const char* reply;
    } kCases[] = {
        {"Ppcid;PC1;6", "OK"}, {"Psmgr;2", "OK"}, {"Scs", "OK"}, {"Psmgr;0", "OK"}, {"Ppcid;0", "OK"},
        {"Sls", "OK"},         {"Rok", "OK"},     {"Rec", "0"},  {"Pec;0", "OK"},   {"Pec;1", "ERROR PARAMETRES"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(ReplyText(Exchange(c.command)), c.reply) << c.command;
    }
    ASSERT_TRUE(control_.SetMechanicalError("4201 "));
    EXPECT_EQ(ReplyText(Exchange("Rec")), "4201 ");
    EXPECT_EQ(ReplyText(Exchange("Rec")), "4201 ") << "reading does not reset it";
    EXPECT_EQ(ReplyText(Exchange("Pec;0")), "OK");
    EXPECT_EQ(ReplyText(Exchange("Rec")), "0");
    EXPECT_FALSE(control_.SetMechanicalError(""));
}

TEST_F(EmulatorSupervision, ASwitchedOffPrinterRefusesConnectionsUntilSwitchedOn) {
    auto open = Link();
    ASSERT_TRUE(open->SendCommand("Rsid"));
    ASSERT_FALSE(open->ReadAnswer().empty());
    ASSERT_TRUE(control_.SetPower(false)) << control_.LastError();
    EXPECT_TRUE(open->WaitClosed(2000)) << "the open link ends";
    emutest::TestLink refused;
    EXPECT_FALSE(refused.Connect(emulator_->Host(), emulator_->Port()));
    kyvemu::EmulatorState state;
    ASSERT_TRUE(control_.State(&state));
    EXPECT_FALSE(state.powered);
    ASSERT_TRUE(control_.SetPower(false)) << "switching off twice is harmless";

    ASSERT_TRUE(control_.SetPower(true)) << control_.LastError();
    EXPECT_EQ(ReplyText(Exchange("Rsid")), "0") << "served again on the same address";
    ASSERT_TRUE(control_.State(&state));
    EXPECT_TRUE(state.powered);
}
