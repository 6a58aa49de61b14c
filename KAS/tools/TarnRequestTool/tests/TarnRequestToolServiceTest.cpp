// TarnRequestTool against the framework service itself: TarnSvc runs in a console with a program folder of
// its own (pipe "\\.\pipe\TarnServer" + a unique id, TCP on a loopback address of the test's own at port
// 9000) and answers "ECHO.Echo" over both transports.
#include "LoopbackEmulator.h"
#include "TempMachineRoot.h"
#include "ChildProcess.h"
#include "ToolRunner.h"
#include "WaitUntil.h"

#include "platform/NamedPipe.h"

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
