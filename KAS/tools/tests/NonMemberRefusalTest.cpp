// What each tool says to a user outside the group kyvern, whom the machine does not serve: the refusal names the
// group and how to join it, and ends with an exit code of its own, instead of a failure that blames the printer,
// a pipe or an event ("printer busy", "no centre service"). Each tool runs as the user nobody with no groups
// (setpriv), on a machine root laid out as an installation lays it (root:kyvern, 2770), beside a spooler
// printer. Needs root to change users; skips with its reason otherwise.
#include "ChildProcess.h"
#include "TempMachineRoot.h"
#include "ToolRunner.h"
#include "UnreachablePrinters.h"

#include "platform/Security.h"
#include "platform/Spooler.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kPrinter = "Refusal Duvo";
constexpr const char* kNobody = "65534";
constexpr const char* kJoin = " is not in the group kyvern, whose members use the machine's printers and services "
                              "(sudo usermod -aG kyvern nobody, then log in again)\n";

TEST(NonMemberRefusal, EveryToolNamesTheGroupWithAnExitCodeOfItsOwn) {
    gid_t group = 0;
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0 || !platform::MachineGroupId(&group)) {
        GTEST_SKIP() << "changing to another user needs root, setpriv and the group kyvern";
    }
    kyvtest::TempMachineRoot root;
    ASSERT_TRUE(tooltest::AddUnreachablePrinters({kPrinter}));
    ASSERT_EQ(::chown(root.Path().c_str(), 0, group), 0);
    ASSERT_EQ(::chmod(root.Path().c_str(), 02770), 0);
    // A request file that the user may read, outside the root.
    const std::string open = root.Path() + "-open";
    ASSERT_EQ(::mkdir(open.c_str(), 0755), 0);
    ASSERT_TRUE(tooltest::WriteFileBytes(open + "/request.json", R"({"jsonrpc":"2.0","method":"ECHO.Echo","id":"1"})"));
    ASSERT_EQ(::chmod((open + "/request.json").c_str(), 0644), 0);

    const std::string pipe = "\\\\.\\pipe\\TarnServer00";
    const std::string spooler = std::string("Error: can't read the spooler data of printer ") + kPrinter + " (5)";
    const struct {
        std::vector<std::string> command;
        int code;
        std::string says; // the end of the error output
    } cases[] = {
        {{"KyvCom", "-p", kPrinter, "Rfv"}, 9, spooler + ": the user nobody" + kJoin},
        {{"KyvCom", "-p", kPrinter, "-status"}, 9, spooler + ": the user nobody" + kJoin},
        {{"KyvCom", "Rfv"}, 9, std::string("Error: can't read the spooler's printers (5): the user nobody") + kJoin},
        {{"TarnRequestTool", "-i", open + "/request.json", "-p", pipe, "-o", open + "/answer.json"},
         3,
         "TarnRequestTool: Could not open pipe " + pipe + ": the user nobody" + kJoin},
        {{"SetUpdateCheck", "1", ""},
         3,
         std::string("SetUpdateCheck: cannot open the centre service's update-control pipe: the user nobody") + kJoin},
        {{"ButtonWatch", "13", ""},
         3,
         std::string("ButtonWatch: cannot open the event Global\\SMB1: the user nobody") + kJoin},
        {{"SetPrinterWatch", "0", kPrinter},
         2,
         std::string("SetPrinterWatch: cannot open printer ") + kPrinter + ": the user nobody" + kJoin},
        // The platform's own tools say it in their words.
        {{"kyvspool", "printer", "list"}, 1, "(is the user in the group \"kyvern\"?)\n"},
        {{"kyvsc", "list"},
         5,
         "kyvsc: the user nobody is not in the group kyvern, whose members use the machine's services (sudo usermod "
         "-aG kyvern nobody, then log in again)\n"},
        {{"kyvreg", "get", "HKLM\\Software\\Kyvern Duvo Printer", "KASPGUI"},
         1,
         "kyvreg: the user nobody is not in the group kyvern, whose members use the machine's registry (sudo usermod "
         "-aG kyvern nobody, then log in again)\n"},
        {{"kyvprinterctl", "status"},
         1,
         "and the members of the group \"kyvern\" (sudo usermod -aG kyvern NAME, then log in again).\n"},
    };
    for (const auto& c : cases) {
        // The error output with the standard output, through a shell that joins them.
        std::vector<std::string> args = {"-c",
                                         "exec \"$0\" \"$@\" 2>&1",
                                         "/usr/bin/setpriv",
                                         "--reuid=" + std::string(kNobody),
                                         "--regid=" + std::string(kNobody),
                                         "--clear-groups",
                                         tooltest::ToolPath(c.command[0])};
        args.insert(args.end(), c.command.begin() + 1, c.command.end());
        std::string output;
        EXPECT_EQ(kyvtest::RunProgram("/bin/sh", args, 30000, &output), c.code) << c.command[0] << ": " << output;
        EXPECT_GE(output.size(), c.says.size()) << output;
        EXPECT_EQ(output.substr(output.size() - std::min(output.size(), c.says.size())), c.says) << c.command[0];
    }
    ::unlink((open + "/request.json").c_str());
    ::unlink((open + "/answer.json").c_str());
    ::rmdir(open.c_str());
}

} // namespace
