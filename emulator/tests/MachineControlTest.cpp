// The machine's virtual printer (--machine-control) and kyvprinterctl: the socket lies under the machine root,
// open to the group of its folder; one printer holds it at a time and a stale one is taken over; the tool's
// actions change the status flags a person means by them, and say what the printer shows.
#include "emulator/EmulatorControl.h"
#include "emulator/EmulatorProcess.h"
#include "emulator/MachineControl.h"

#include "ChildProcess.h"
#include "TempMachineRoot.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class MachineControl : public ::testing::Test {
protected:
    void SetUp() override {
        kyvemu::EmulatorProcessOptions options;
        options.extraArgs = {"--machine-control"};
        printer_ = std::make_unique<kyvemu::EmulatorProcess>(options);
        ASSERT_TRUE(printer_->Start()) << printer_->LastError() << printer_->ErrorOutput();
        ASSERT_TRUE(control_.Connect(printer_->ControlPath())) << control_.LastError();
    }

    // kyvprinterctl with the arguments, on the test's machine root; its exit code and standard output.
    int Tool(const std::vector<std::string>& args, std::string* output = nullptr) {
        std::string ignored;
        return kyvtest::RunProgram(kyvtest::BinDir() + "/kyvprinterctl", args, 30000,
                                   output != nullptr ? output : &ignored);
    }

    kyvemu::EmulatorState State() {
        kyvemu::EmulatorState state;
        EXPECT_TRUE(control_.State(&state)) << control_.LastError();
        return state;
    }

    kyvtest::TempMachineRoot root_;
    std::unique_ptr<kyvemu::EmulatorProcess> printer_;
    kyvemu::EmulatorControl control_;
};

TEST_F(MachineControl, SocketUnderTheRootIsSharedWithItsFolderGroup) {
    const std::string path = kyvemu::MachineControlPath(root_.Path());
    struct stat socket {};
    struct stat folder {};
    ASSERT_EQ(::lstat(path.c_str(), &socket), 0);
    ASSERT_EQ(::stat((root_.Path() + "/run/vprinter").c_str(), &folder), 0);
    EXPECT_TRUE(S_ISSOCK(socket.st_mode));
    EXPECT_EQ(socket.st_mode & 07777, 0660u);
    EXPECT_EQ(socket.st_gid, folder.st_gid);
    EXPECT_NE(folder.st_mode & S_ISGID, 0u) << "the folder hands its group on";
    EXPECT_EQ(folder.st_mode & 0070, 0070u);
    // The test's own channel stays the owner's.
    struct stat own {};
    ASSERT_EQ(::lstat(printer_->ControlPath().c_str(), &own), 0);
    EXPECT_EQ(own.st_mode & 07777, 0600u);

    // A second printer on the same root is refused and leaves the first one's socket working.
    kyvemu::EmulatorProcessOptions options;
    options.extraArgs = {"--machine-control"};
    kyvemu::EmulatorProcess second(options);
    EXPECT_FALSE(second.Start());
    EXPECT_EQ(second.ExitCode(), 1);
    EXPECT_NE(second.ErrorOutput().find("already listens on control socket " + path), std::string::npos)
        << second.ErrorOutput();
    EXPECT_EQ(Tool({"cover", "open"}), 0);
    EXPECT_TRUE(State().Flag("cover_open"));

    // Once it has ended, the socket is gone and the tool says no printer runs.
    ASSERT_TRUE(printer_->Stop());
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
    EXPECT_EQ(Tool({"status"}), 1);
}

TEST_F(MachineControl, StaleSocketOfAnEndedPrinterIsTakenOver) {
    // A printer that ended without removing its socket (killed) leaves a file nobody listens on.
    ASSERT_EQ(::kill(printer_->Pid(), SIGKILL), 0);
    printer_->WaitForExit(10000);
    const std::string path = kyvemu::MachineControlPath(root_.Path());
    ASSERT_EQ(::access(path.c_str(), F_OK), 0);
    EXPECT_EQ(Tool({"status"}), 1) << "a stale socket is no printer";

    SetUp();
    std::string shown;
    EXPECT_EQ(Tool({"card", "in"}, &shown), 0);
    EXPECT_NE(shown.find("card:   inside"), std::string::npos) << shown;
    EXPECT_TRUE(State().Flag("card_inside"));
}

TEST_F(MachineControl, ActionsSetWhatAPersonMeansByThem) {
    // The start: a ribbon fitted, cover closed, no card, no event.
    const struct {
        std::vector<std::string> args;
        std::vector<std::pair<std::string, bool>> flags; // as they are afterwards
        const char* shown;                               // a line of the status it prints
    } kCases[] = {
        {{"cover", "open"}, {{"cover_open", true}}, "cover:  open"},
        {{"cover", "close"}, {{"cover_open", false}}, "cover:  closed"},
        // Fitting a ribbon is a ribbon change the printer reports until the host takes it; taking it out is not.
        {{"ribbon", "out"}, {{"no_ribbon", true}, {"ribbon_changed", false}}, "ribbon: taken out"},
        {{"raise", "ribbon-ended"}, {{"ribbon_ended", true}, {"ribbon_ended_error", true}}, "events: ribbon-ended"},
        {{"raise", "ribbon-low"}, {{"ribbon_low", true}}, "events: ribbon-ended, ribbon-low"},
        // A ribbon fitted is a fresh one: the last one's events go with it.
        {{"ribbon", "in"},
         {{"no_ribbon", false},
          {"ribbon_changed", true},
          {"ribbon_ended", false},
          {"ribbon_ended_error", false},
          {"ribbon_low", false}},
         "events: none"},
        {{"card", "in"}, {{"card_inside", true}}, "card:   inside"},
        {{"raise", "card-at-exit"}, {{"card_on_eject", true}}, "card:   inside, one at the exit"},
        {{"card", "out"}, {{"card_inside", false}, {"card_on_eject", false}}, "card:   none"},
        {{"raise", "feeder-empty"}, {{"feeder_empty", true}}, "events: feeder-empty"},
        {{"raise", "mechanical-error"}, {{"mechanical_error", true}}, "events: feeder-empty, mechanical-error"},
        {{"clear", "feeder-empty"}, {{"feeder_empty", false}, {"mechanical_error", true}}, "events: mechanical-error"},
        {{"clear", "all"}, {{"mechanical_error", false}}, "events: none"},
        {{"flag", "laminator", "on"}, {{"laminator", true}}, "events: none"},
        {{"power", "off"}, {}, "switched off"},
        {{"power", "on"}, {}, "switched on"},
        {{"status"}, {{"cover_open", false}, {"no_ribbon", false}, {"card_inside", false}}, "ribbon: fitted"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        std::string shown;
        ASSERT_EQ(Tool(c.args, &shown), 0);
        EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
        EXPECT_NE(shown.find(printer_->Address()), std::string::npos) << shown;
        const kyvemu::EmulatorState state = State();
        for (const auto& flag : c.flags) {
            EXPECT_EQ(state.Flag(flag.first), flag.second) << flag.first;
        }
    }
    EXPECT_TRUE(State().powered);
}

TEST_F(MachineControl, WrongCommandLinesChangeNothing) {
    const std::vector<std::vector<std::string>> kCases = {
        {},
        {"cover"},
        {"cover", "ajar"},
        {"ribbon", "in", "now"},
        {"raise", "no-such-event"},
        {"flag", "cover_open"},
        {"status", "now"},
        {"jump"},
    };
    const auto before = State().raw;
    for (const auto& args : kCases) {
        SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
        std::string shown;
        EXPECT_EQ(Tool(args, &shown), 2);
        EXPECT_EQ(shown, "");
    }
    // An unknown status flag is the printer's refusal.
    EXPECT_EQ(Tool({"flag", "lid_ajar", "on"}), 1);
    EXPECT_EQ(State().raw, before);
    std::string usage;
    EXPECT_EQ(Tool({"--help"}, &usage), 0);
    for (const char* action : {"cover open", "ribbon out", "card in", "raise EVENT", "clear all", "status"}) {
        EXPECT_NE(usage.find(action), std::string::npos) << action;
    }
}

} // namespace
