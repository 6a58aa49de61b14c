// TarnRequestTool against the framework service itself: TarnSvc runs in a console with a program folder of
// its own (pipe "\\.\pipe\TarnServer" + a unique id, TCP on a loopback address of the test's own at port
// 9000) and answers "ECHO.Echo" over both transports.
#include "LoopbackEmulator.h"
#include "TempMachineRoot.h"
#include "ChildProcess.h"
#include "ToolRunner.h"
#include "UnreachablePrinters.h"
#include "WaitUntil.h"

#include "platform/NamedPipe.h"
#include "platform/Spooler.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using kyvtest::WaitUntil;
using tooltest::RunTool;
using tooltest::ToolResult;

namespace {

const std::string kEcho = R"({"jsonrpc":"2.0","method":"ECHO.Echo","params":{"data":"hi"},"id":"1"})";
const std::string kEchoAnswer = R"({"jsonrpc":"2.0","result":"hi","id":"1"})";

bool Listening(const std::string& host, uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

class TarnRequestToolServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access(tooltest::ToolPath("TarnSvc").c_str(), X_OK) != 0) {
            GTEST_SKIP() << "TarnSvc is not built";
        }
        program_ = root_.Path() + "/program";
        ASSERT_EQ(::mkdir(program_.c_str(), 0700), 0);
        ASSERT_EQ(::symlink(tooltest::ToolPath("TarnSvc").c_str(), (program_ + "/TarnSvc").c_str()), 0);
        host_ = tooltest::RandomLoopbackHost();
        uniqueId_ = std::to_string(::getpid());
        ASSERT_TRUE(tooltest::WriteFileBytes(program_ + "/TarnSvc.properties",
                                             "TarnServerManager.serveraddress = TarnServer\n"
                                             "TarnServerManager.uniqueid = " +
                                                 uniqueId_ +
                                                 "\n"
                                                 "TarnServerManager.enabletcpatstart = true\n"
                                                 "TarnServerManager.bindaddress = " +
                                                 host_ + "\nTarnServerManager.port = 9000\n"));
        service_ = std::make_unique<kyvtest::ChildProcess>(
            program_ + "/TarnSvc", std::vector<std::string>{"/consoleMode"},
            std::map<std::string, std::string>{{"KYVERN_PROGRAM_DIR", program_}});
        ASSERT_TRUE(
            WaitUntil([&] { return platform::WaitNamedPipe(PipeName(), 100) && Listening(host_, 9000); }, 15000))
            << "TarnSvc did not start";
        input_ = root_.Path() + "/request.json";
        output_ = root_.Path() + "/answer.json";
        ASSERT_TRUE(tooltest::WriteFileBytes(input_, kEcho));
    }

    std::string PipeName() const { return "\\\\.\\pipe\\TarnServer" + uniqueId_; }

    kyvtest::TempMachineRoot root_;
    std::string program_;
    std::string host_;
    std::string uniqueId_;
    std::string input_;
    std::string output_;
    std::unique_ptr<kyvtest::ChildProcess> service_;
};

} // namespace

TEST_F(TarnRequestToolServiceTest, EchoOverTcpAndOverThePipe) {
    ToolResult r = RunTool("TarnRequestTool", {"-i", input_, "-s", host_ + ":9000", "-o", output_});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(tooltest::ReadFileBytes(output_), kEchoAnswer);

    ::unlink(output_.c_str());
    r = RunTool("TarnRequestTool", {"-i", input_, "-p", PipeName(), "-o", output_});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(tooltest::ReadFileBytes(output_), kEchoAnswer);

    // A short answer buffer cuts the answer; the pipe still counts as answered.
    r = RunTool("TarnRequestTool", {"-i", input_, "-p", PipeName(), "-o", output_, "-a", "10"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(tooltest::ReadFileBytes(output_), kEchoAnswer.substr(0, 10));
}

// Every door of the suite that takes a printer name, a file, an address or arguments refuses what it cannot use
// where it is given, and says what it refused: the framework service's methods (through TarnRequestTool, which
// shows an error answer on its error output as well), TarnRequestTool itself, KyvCom, and the usage of the
// installation tools.
TEST_F(TarnRequestToolServiceTest, DoorErrorsNameWhatTheyRefuse) {
    ASSERT_TRUE(tooltest::AddUnreachablePrinters({"Door Duvo", "Desk Duvo"}));
    const std::string known = "its printers: \\\"Door Duvo\\\", \\\"Desk Duvo\\\"";
    auto request = [](const std::string& method, const std::string& params) {
        return R"({"jsonrpc":"2.0","method":")" + method + R"(","params":)" + params + R"(,"id":"7"})";
    };
    const std::string tcp = host_ + ":9000";
    const struct {
        std::string what;
        std::string request; // a request file for TarnRequestTool over TCP; empty: the command line below
        std::vector<std::string> command;
        int code;
        std::string says; // held by the error output (and by the answer file, for a request)
        std::map<std::string, std::string> env = {};
    } cases[] = {
        {"PRINT.Begin, unknown printer",
         request("PRINT.Begin", R"({"device":"Nobody"})"),
         {},
         0,
         R"({"code":1100,"message":"(W) Device not found: no printer \"Nobody\" on this machine; )" + known + "\"}"},
        {"CMD.GetStatus, unknown printer",
         request("CMD.GetStatus", R"({"device":"Nobody"})"),
         {},
         0,
         R"({"code":1100,"message":"(W) Device not found: no printer \"Nobody\" on this machine; )" + known + "\"}"},
        {"PRINT.Begin without device",
         request("PRINT.Begin", "{}"),
         {},
         0,
         R"({"code":-32602,"message":"(E) Invalid params: \"device\" is missing"})"},
        {"PRINT.SetBitmap, wrong face",
         request("PRINT.SetBitmap", R"({"session":"J","face":"top","panel":"color","data":"base64:"})"),
         {},
         0,
         R"({"code":-32602,"message":"(E) Invalid params: \"face\" is \"top\": it takes \"front\" or \"back\""})"},
        {"malformed JSON",
         R"({"jsonrpc":"2.0","method":"ECHO.Echo","id":})",
         {},
         0,
         R"({"code":-32700,"message":"(E) Parse error"})"},
        {"TarnRequestTool, missing file",
         "",
         {"TarnRequestTool", "-i", "/nonexistent/request.json", "-s", tcp, "-o", output_},
         2,
         "Unable to open input file: /nonexistent/request.json (No such file or directory)\n"},
        {"TarnRequestTool, no service there",
         "",
         {"TarnRequestTool", "-i", input_, "-s", host_ + ":1", "-o", output_},
         2,
         "Error socket connection: " + host_ + ":1 (Connection refused"},
        {"KyvCom -p, unknown printer",
         "",
         {"KyvCom", "-p", "Nobody", "Rfv"},
         3,
         "Error: no printer \"Nobody\" on this machine (1801); its printers: \"Door Duvo\", \"Desk Duvo\"\n"},
        {"SetUpdateCheck --help", "", {"SetUpdateCheck", "--help"}, 0, ""},
        {"SetUpdateCheck, wrong switch", "", {"SetUpdateCheck", "on", ""}, 1, "Usage: SetUpdateCheck 0|1 SUFFIX\n"},
        {"KyvHlp1 --help", "", {"KyvHlp1", "--help"}, 0, ""},
        {"KyvHlp1, unknown command", "", {"KyvHlp1", "42"}, 255, "Usage: KyvHlp1 COMMAND [ARGUMENT ...]\n"},
        {"KyvCer --help", "", {"KyvCer", "--help"}, 0, ""},
        {"KyvCer, wrong option", "", {"KyvCer", "-list", "x"}, 1, "Usage: KyvCer -add FILE | -remove SUBJECT\n"},
        // The windows that take a printer: a wizard's "prnname=" and the properties dialog's "/PRNNAME=" (its
        // box, scripted, on the standard output; the same line on the error output).
        {"WizClean prnname=, unknown printer",
         "",
         {"WizClean", "prnname=Nobody"},
         1,
         "WizClean: no printer \"Nobody\" on this machine; its printers: \"Door Duvo\", \"Desk Duvo\"\n",
         {{"QT_QPA_PLATFORM", "offscreen"}}},
        {"DKyvUIP /PRNNAME=, unknown printer",
         "",
         {"DKyvUIP", "/PRNNAME=Nobody"},
         1,
         "DKyvUIP: There is no printer \"Nobody\" on this machine; its printers: \"Door Duvo\", \"Desk Duvo\".\n",
         {{"QT_QPA_PLATFORM", "offscreen"}, {"KYV_DKYVUIP_SCRIPTED_BOXES", "1"}}},
    };
    for (const auto& c : cases) {
        ToolResult r;
        if (!c.request.empty()) {
            ASSERT_TRUE(tooltest::WriteFileBytes(input_ + ".door", c.request));
            r = RunTool("TarnRequestTool", {"-i", input_ + ".door", "-s", tcp, "-o", output_});
            EXPECT_NE(tooltest::ReadFileBytes(output_).find(c.says), std::string::npos)
                << c.what << ": " << tooltest::ReadFileBytes(output_);
            EXPECT_EQ(r.err, "The service answered an error: " + c.says + "\n") << c.what;
        } else {
            if (::access(tooltest::ToolPath(c.command[0]).c_str(), X_OK) != 0) {
                continue; // a window program this build leaves out
            }
            r = RunTool(c.command[0], std::vector<std::string>(c.command.begin() + 1, c.command.end()), 20000, c.env);
            if (c.code == 0) { // a usage asked for: on the standard output, nothing on the error output
                EXPECT_NE(r.out.find("Usage: " + c.command[0]), std::string::npos) << c.what << ": " << r.out;
                EXPECT_EQ(r.err, "") << c.what;
            } else {
                EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
            }
        }
        EXPECT_EQ(r.exitCode, c.code) << c.what << ": " << r.err;
    }
}
