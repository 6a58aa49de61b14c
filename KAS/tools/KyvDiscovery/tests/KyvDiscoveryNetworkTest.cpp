// KyvDiscovery as a real process against virtual printers that answer discovery requests. The runs that send
// datagrams happen in a network namespace of the test's own (loopback with a route for the multicast range,
// and a veth pair whose far end lies in a second namespace), so nothing leaves the machine and tests that run
// at once never hear each other. Where namespaces cannot be made (not root), those tests skip and say why; the
// machine's own namespace only lists its interfaces.
#include "TempMachineRoot.h"
#include "ToolRunner.h"
#include "emulator/EmulatorControl.h"
#include "emulator/EmulatorProcess.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using kyvemu::EmulatorJournalEntry;
using tooltest::RunTool;
using tooltest::ToolResult;

constexpr const char* kLoopback = "127.0.0.1";
constexpr const char* kVethAddress = "10.231.0.1";
constexpr const char* kTcpPort = "9200"; // the call-back port; the printers' own ports are taken at random

// Decodes to kExampleLine, so the two must change together.
const char kExampleProfile[] = R"({"discovery": {"version": 2, "product_id": 7, "product_name": "ABC",
    "serial_number": "12", "host_name": "hn", "ip": "192.168.1.10", "dhcp": true, "oem": 5}})";
// Version 1 without an OEM value and with DHCP off, so its line, kVersion1Line, differs from the
// other in form as well as in content.
const char kVersion1Profile[] = R"({"discovery": {"version": 1, "product_id": 12, "product_name": "Oravin",
    "serial_number": "S9", "host_name": "far", "ip": "10.231.0.9", "dhcp": false}})";

const std::string kExampleLine = "###> VERSION:2|PID:7|PN:ABC|SN:12|HN:hn|IP:192.168.1.10|DHCP:1|OEM:5";
const std::string kVersion1Line = "###> VERSION:1|PID:12|PN:Oravin|SN:S9|HN:far|IP:10.231.0.9|DHCP:0";

// True only when the command exits with 0; its output is dropped. The command inherits the network
// namespace of this process, so after unshare it works on the test's own interfaces.
bool Shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Counts occurrences that do not overlap. The search text must not be empty: the position would
// then never advance and the loop would not end.
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) {
        ++n;
    }
    return n;
}

// Reads the printer's journal and keeps the entries of one kind, in their order. A journal that
// cannot be read fails the test but does not stop it.
std::vector<EmulatorJournalEntry> Datagrams(kyvemu::EmulatorControl& control, const std::string& kind) {
    std::vector<EmulatorJournalEntry> entries;
    EXPECT_TRUE(control.Journal(&entries)) << control.LastError();
    entries.erase(
        std::remove_if(entries.begin(), entries.end(), [&](const EmulatorJournalEntry& e) { return e.kind != kind; }),
        entries.end());
    return entries;
}

// One virtual printer answering discovery requests on the interface with the given address.
struct DiscoveryPrinter {
    // Declared before control, so the control object is destroyed first, while the process object
    // still exists.
    std::unique_ptr<kyvemu::EmulatorProcess> process;
    kyvemu::EmulatorControl control;
};

// Gives each test a fresh network with two multicast-capable paths, loopback and kvd0, and a way
// to put a virtual printer on either. SetUp must run before printers or the tool start, since
// child processes inherit the namespace that is current when they are made.
class KyvDiscoveryNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without root the skip here ends SetUp, and the test body does not run; TearDown still
        // does.
        if (::geteuid() != 0 || ::unshare(CLONE_NEWNET) != 0) {
            GTEST_SKIP() << "a network namespace of the test's own cannot be made here (needs root)";
        }
        // A new network namespace starts with its loopback interface down.
        ASSERT_TRUE(Shell("ip link set lo up"));
        ASSERT_TRUE(Shell("ip route add 224.0.0.0/4 dev lo"));
        // The far end of the veth pair lives in a second namespace, held by a child that only waits.
        farNamespace_ = ::fork();
        ASSERT_GE(farNamespace_, 0);
        if (farNamespace_ == 0) {
            // The namespace lives as long as this child, which sleeps until TearDown kills it. If
            // unshare fails the child exits, and moving kvd1 to it then fails.
            if (::unshare(CLONE_NEWNET) == 0) {
                ::pause();
            }
            ::_exit(1);
        }
        const std::string far = std::to_string(farNamespace_);
        // A move made too early would report success while kvd1 stayed here, because the child
        // still shares this namespace. Hence the comparison before each attempt, up to 200 times
        // with 10 ms between.
        bool moved = false;
        ASSERT_TRUE(Shell("ip link add kvd0 type veth peer name kvd1"));
        for (int attempt = 0; attempt < 200 && !moved; ++attempt) {
            // The child has its namespace once its netns differs from ours.
            moved = Shell("test \"$(readlink /proc/" + far + "/ns/net)\" != \"$(readlink /proc/self/ns/net)\"") &&
                    Shell("ip link set kvd1 netns " + far);
            if (!moved) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        ASSERT_TRUE(moved);
        // Set only after the move, because an interface loses its addresses when it changes
        // namespace. nsenter runs ip inside the child's namespace, found by its process id.
        ASSERT_TRUE(Shell("nsenter -t " + far + " -n ip addr add 10.231.0.2/24 dev kvd1"));
        ASSERT_TRUE(Shell("nsenter -t " + far + " -n ip link set kvd1 up"));
        ASSERT_TRUE(Shell(std::string("ip addr add ") + kVethAddress + "/24 dev kvd0"));
        // A veth end has a carrier only when both ends are up.
        ASSERT_TRUE(Shell("ip link set kvd0 up"));
    }

    void TearDown() override {
        // Drops the printers first, while the interfaces they use still exist.
        printers_.clear();
        // The check matters: after a skip or a failed fork the value is -1, and kill with -1 would
        // signal every process it is allowed to reach. waitpid then reaps the child.
        if (farNamespace_ > 0) {
            ::kill(farNamespace_, SIGKILL);
            ::waitpid(farNamespace_, nullptr, 0);
        }
    }

    // Starts a printer from the given profile on the interface with that address and connects to
    // its control channel. Failures are reported with EXPECT, since ASSERT cannot be used in a
    // function that returns a value.
    DiscoveryPrinter& StartPrinter(const std::string& interface, const char* profile) {
        auto printer = std::make_unique<DiscoveryPrinter>();
        kyvemu::EmulatorProcessOptions options;
        // Numbered by the printers already started, so a second printer does not overwrite the
        // profile of the first.
        const std::string profilePath = root_.Path() + "/profile" + std::to_string(printers_.size()) + ".json";
        EXPECT_TRUE(tooltest::WriteFileBytes(profilePath, profile));
        options.profile = profilePath;
        options.extraArgs = {"--discovery", interface};
        printer->process = std::make_unique<kyvemu::EmulatorProcess>(options);
        EXPECT_TRUE(printer->process->Start()) << printer->process->LastError() << printer->process->ErrorOutput();
        EXPECT_TRUE(printer->control.Connect(printer->process->ControlPath())) << printer->control.LastError();
        printers_.push_back(std::move(printer));
        // The vector holds pointers, so this reference stays valid when later printers make it
        // grow.
        return *printers_.back();
    }

    kyvtest::TempMachineRoot root_;
    // Process id of the child that holds the second namespace, or -1 when there is none.
    pid_t farNamespace_ = -1;
    std::vector<std::unique_ptr<DiscoveryPrinter>> printers_;
};

// The first run names no interface and must reach both printers; the second names the veth address
// and must reach that one alone.
TEST_F(KyvDiscoveryNetworkTest, FindsOnePrinterPerInterface) {
    DiscoveryPrinter& near = StartPrinter(kLoopback, kExampleProfile);
    DiscoveryPrinter& far = StartPrinter(kVethAddress, kVersion1Profile);

    // A delay other than 0 makes the tool listen for that time and end by itself, without waiting
    // for ENTER.
    const ToolResult all = RunTool("KyvDiscovery", {"--port", kTcpPort, "--delay", "1500"});
    EXPECT_EQ(all.exitCode, 0);
    EXPECT_EQ(Count(all.out, kExampleLine + "\n"), 1u) << all.out;
    EXPECT_EQ(Count(all.out, kVersion1Line + "\n"), 1u) << all.out;
    // Two lines in total, so neither printer is listed twice and no other line appears.
    EXPECT_EQ(Count(all.out, "###>"), 2u) << all.out;
    for (DiscoveryPrinter* printer : {&near, &far}) {
        const std::vector<EmulatorJournalEntry> requests = Datagrams(printer->control, "discovery");
        ASSERT_EQ(requests.size(), 1u);
        // The request carries the call-back port: 9200 is 0x23F0, sent as 23 F0.
        EXPECT_EQ(requests[0].bytes, std::string("\x01\x23\xF0", 3)); // port 9200
        // Only the TTL part is compared here; the rest of the note names the sender, which differs
        // between the interfaces.
        EXPECT_EQ(requests[0].note.substr(0, 7), "ttl 32;");
        // Emptied so that the second run's requests are counted from zero.
        EXPECT_TRUE(printer->control.ClearJournal());
    }

    // Through one interface only, with another TTL.
    const ToolResult one =
        RunTool("KyvDiscovery", {"--interface", kVethAddress, "--ttl", "5", "--port", kTcpPort, "-d", "1000"});
    EXPECT_EQ(one.exitCode, 0);
    EXPECT_EQ(one.out, kVersion1Line + "\n");
    EXPECT_TRUE(Datagrams(near.control, "discovery").empty());
    const std::vector<EmulatorJournalEntry> farRequests = Datagrams(far.control, "discovery");
    ASSERT_EQ(farRequests.size(), 1u);
    // The request must leave from the chosen address, with the TTL from the command line instead
    // of the default 32.
    EXPECT_EQ(farRequests[0].note, std::string("ttl 5; from ") + kVethAddress + ":9100");
}

TEST_F(KyvDiscoveryNetworkTest, WakeUpsAndRequestOnlyRuns) {
    DiscoveryPrinter& printer = StartPrinter(kLoopback, kExampleProfile);
    struct Case {
        std::vector<std::string> args;
        const char* kind;
        std::string bytes;
    };
    // The lengths are given because the datagrams contain null bytes: 10 is the type byte, the
    // eight letters of printer7 and the ending null. In the last row --refresh wins, as main tests
    // it before --awake, and the request carries the default port 9100, 23 8C.
    const std::vector<Case> cases = {
        {{"--awake", "all", "-i", kLoopback}, "wake-up", std::string("\x00\x00", 2)},
        {{"--awake", "printer7", "-i", kLoopback}, "wake-up", std::string("\x00printer7\x00", 10)},
        {{"--refresh", "--awake", "x", "-i", kLoopback}, "discovery", std::string("\x01\x23\x8C", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        ASSERT_TRUE(printer.control.ClearJournal());
        const ToolResult r = RunTool("KyvDiscovery", c.args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, ""); // no server runs, so no printer line can appear
        // The tool exits without waiting for an answer, so the datagram may reach the journal
        // after the run has ended.
        ASSERT_TRUE(printer.control.WaitForJournal(
            [](const std::vector<EmulatorJournalEntry>& e) { return !e.empty(); }, 5000));
        std::vector<EmulatorJournalEntry> entries;
        ASSERT_TRUE(printer.control.Journal(&entries));
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].kind, c.kind);
        EXPECT_EQ(entries[0].bytes, c.bytes);
    }
}

TEST_F(KyvDiscoveryNetworkTest, DelayCollectsLateAnswers) {
    DiscoveryPrinter& printer = StartPrinter(kLoopback, kExampleProfile);
    // The answer comes after 1.5 s, well inside the 3 s of listening.
    ASSERT_TRUE(printer.control.SetDiscoveryAnswer("late", 1500));
    const ToolResult r = RunTool("KyvDiscovery", {"--delay", "3000", "--port", kTcpPort, "-i", kLoopback});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, kExampleLine + "\n");
    // The tool sleeps for the whole delay, even when the answer is already in.
    EXPECT_GE(r.elapsedMs, 3000);
    EXPECT_LT(r.elapsedMs, 6000);
}

// A printer that connects but sends nothing must neither keep the other printer from being listed
// nor hold up the end of the run for good.
TEST_F(KyvDiscoveryNetworkTest, SilentPeerIsReleased) {
    DiscoveryPrinter& silent = StartPrinter(kLoopback, kExampleProfile);
    StartPrinter(kVethAddress, kVersion1Profile);
    ASSERT_TRUE(silent.control.SetDiscoveryAnswer("silent"));
    // After the 500 ms, stop() still waits for the accepted silent connection, so the run takes
    // about 5.5 s. --verbose puts the log on standard output, where the time-out can be seen.
    const ToolResult r = RunTool("KyvDiscovery", {"--delay", "500", "--port", kTcpPort, "--verbose"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(Count(r.out, kVersion1Line + "\n"), 1u) << r.out;
    EXPECT_EQ(Count(r.out, "###>"), 1u);
    // The receive throws on time-out, and run() logs the exception's text.
    EXPECT_NE(r.out.find("Timeout"), std::string::npos) << r.out;
    EXPECT_LT(r.elapsedMs, 9000); // the silent call-back gives up after 5 s
}

TEST_F(KyvDiscoveryNetworkTest, RejectedDescriptionsAreLoggedOnly) {
    DiscoveryPrinter& printer = StartPrinter(kLoopback, kExampleProfile);
    const std::string log = root_.Path() + "/discovery.log";
    // In both modes the description must be refused, with one rejection in the log and no printer
    // line.
    for (const char* mode : {"bad", "split"}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(printer.control.SetDiscoveryAnswer(mode));
        const ToolResult r =
            RunTool("KyvDiscovery", {"--delay", "1000", "--port", kTcpPort, "-i", kLoopback, "--log", log});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, "");
        const std::string logged = tooltest::ReadFileBytes(log);
        // The text stops at the colon because the printer's own port differs from run to run.
        EXPECT_EQ(Count(logged, "... Reject Connection from 127.0.0.1:"), 1u) << logged;
        EXPECT_NE(logged.find("TCP Server started on port 9200"), std::string::npos);
        // Removed so that this round's rejection is not counted again in the next.
        ASSERT_EQ(::unlink(log.c_str()), 0);
    }
}

TEST_F(KyvDiscoveryNetworkTest, LoggingChoices) {
    StartPrinter(kLoopback, kExampleProfile);
    // A log name of one character other than "-" turns logging off, so the output is the printer
    // line and nothing else.
    const ToolResult off =
        RunTool("KyvDiscovery", {"--delay", "800", "--port", kTcpPort, "-i", kLoopback, "--log", "a"});
    EXPECT_EQ(off.out, kExampleLine + "\n");
    const ToolResult console =
        RunTool("KyvDiscovery", {"--delay", "800", "--port", kTcpPort, "-i", kLoopback, "--log", "-"});
    // Log and printer lines share standard output here, so each is looked for on its own instead
    // of comparing the whole text.
    EXPECT_NE(console.out.find("--- Call KyvernEthernetExplorer::start()\n"), std::string::npos);
    EXPECT_NE(console.out.find("--- MultiCast TTL   : 32\n"), std::string::npos);
    EXPECT_NE(console.out.find("... Accept Connection from 127.0.0.1:"), std::string::npos);
    EXPECT_NE(console.out.find(kExampleLine + "\n"), std::string::npos);
    EXPECT_NE(console.out.find("TCP Server stopped ... \n"), std::string::npos);
}

TEST_F(KyvDiscoveryNetworkTest, ServerThatCannotListenEndsTheRun) {
    const int busy = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(busy, 0);
    // Zeroed, the address means all local addresses, so the tool's server cannot take port 9200 on
    // any of them. The number must match kTcpPort.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(9200);
    ASSERT_EQ(::bind(busy, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(busy, 1), 0);
    const std::string error = "ERROR : Unable to send multicast socket or start tcp server. Exit.\n";
    const ToolResult delayed = RunTool("KyvDiscovery", {"--delay", "5000", "--port", kTcpPort});
    EXPECT_EQ(delayed.exitCode, 0);
    EXPECT_EQ(delayed.out, error);
    // Well under the delay of 5000 ms: a server that cannot listen ends the run without the sleep.
    EXPECT_LT(delayed.elapsedMs, 4000);
    const ToolResult interactive = RunTool("KyvDiscovery", {"--port", kTcpPort});
    EXPECT_EQ(interactive.exitCode, 0);
    // The prompt is printed before the start is tried, so it precedes the error; the run then ends
    // without waiting for ENTER.
    EXPECT_EQ(interactive.out, "Press ENTER to quit ...\r\n" + error);
    ::close(busy);
}

// A port outside 1 to 65535 ends the run before anything is sent or listened on: 70000 would otherwise be
// logged as such and listened on as 4464.
TEST_F(KyvDiscoveryNetworkTest, PortsOutOfRangeAreRefused) {
    DiscoveryPrinter& printer = StartPrinter(kLoopback, kExampleProfile);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--port", "70000"}, {"--port", "0"}, {"--uport", "70000"}, {"-u", "0"}}) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        std::vector<std::string> run = args;
        // The remaining arguments are valid, so only the port can be the cause of the refusal, and
        // --verbose would show a server that started all the same.
        run.insert(run.end(), {"--delay", "1000", "-i", kLoopback, "--verbose"});
        const ToolResult r = RunTool("KyvDiscovery", run);
        EXPECT_EQ(r.exitCode, 1);
        // Only the first line is compared, as the usage follows it. The message uses the long
        // name, so -u is expected as --uport.
        EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "ERROR: invalid port number (" +
                                                             std::string(args[0] == "-u" ? "--uport" : args[0]) + " " +
                                                             args[1] + "), expected 1 to 65535\n");
        EXPECT_EQ(r.out.find("TCP Server"), std::string::npos) << r.out;
    }
    EXPECT_TRUE(Datagrams(printer.control, "discovery").empty());
    // Nothing is left on the port that 70000 would have wrapped to.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(probe, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // 70000 & 0xFFFF is 70000 - 65536 = 4464.
    address.sin_port = htons(70000 & 0xFFFF);
    // The bind succeeds only if no socket still holds that port.
    EXPECT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(probe);
}

// The machine's own namespace: nothing is sent, the interfaces are only listed.
TEST(KyvDiscoveryProgramTest, ListsInterfacesAndRefusesBadCommandLines) {
    // The third command line also shows that --list is handled before the delay: the interfaces
    // are printed and no server starts.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"-l"}, {"--list"}, {"-list", "--delay", "10"}}) {
        const ToolResult r = RunTool("KyvDiscovery", args);
        EXPECT_EQ(r.exitCode, 0);
        // Stops here on empty output, because back() on an empty string is undefined.
        ASSERT_FALSE(r.out.empty());
        // The numbering of the interfaces starts at 0.
        EXPECT_EQ(r.out.substr(0, 4), "0 : ");
        EXPECT_EQ(r.out.back(), '\n');
    }
    const ToolResult bad = RunTool("KyvDiscovery", {"-t", "5"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.out.substr(0, bad.out.find('\n') + 1), "Unknown argument type (arg:5)\n");
    // The usage names the program by the path it was started with.
    EXPECT_NE(bad.out.find("USAGE : " + tooltest::ToolPath("KyvDiscovery") + " [args]\n"), std::string::npos);
    // Asking for help ends with 1, the same code as a bad command line.
    EXPECT_EQ(RunTool("KyvDiscovery", {"--help"}).exitCode, 1);
}

} // namespace
