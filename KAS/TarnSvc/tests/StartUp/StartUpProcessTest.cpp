// TarnSvc's start-up switches as a running program sees them: the debug-log threshold, the request log's switch
// and folder (relative folders lie in the machine's log folder), and a manager that cannot start. Every case has
// its own machine root, program folder, pipe name and TCP port.
#include "TarnSvcTestSupport.h"
#include "Tarn/RunningTarnSvc.h"

#include "ChildProcess.h"
#include "TempMachineRoot.h"
#include "TestPorts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarntest;

namespace {

constexpr const char* kEcho = R"({"jsonrpc":"2.0","method":"ECHO.Echo","params":{"data":"hi"},"id":"1"})";
constexpr const char* kEchoAnswer = R"({"jsonrpc":"2.0","result":"hi","id":"1"})";
constexpr const char* kStarting = "[TarnService] [Starting Tarn Service]";
constexpr const char* kStopping = "[TarnService] [Stopping Tarn Service]";

std::string ReadText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Runs the service with the settings, has it answer one ECHO over TCP, and stops it (exit code 0 expected).
void RunOneEcho(const TarnSettings& settings, const std::string& label) {
    RunningTarnSvc service(settings);
    TcpRpcClient tcp;
    ASSERT_TRUE(tcp.Connect(service.Port(), 10000)) << label;
    EXPECT_EQ(tcp.Call(kEcho), kEchoAnswer) << label;
    tcp.Close();
    EXPECT_EQ(service.Stop(), 0) << label;
}

TEST(TarnStartUpTest, DebugLogThresholdZeroWritesNothing) {
    struct Case {
        const char* level;
        bool written;
    };
    for (const Case& c : {Case{"0", false}, Case{"6", true}, Case{"7", true}}) {
        kyvtest::TempMachineRoot root;
        RunOneEcho({{"TarnService.log", "true"}, {"TarnService.loglevel", c.level}}, c.level);
        const std::string log = ReadText(root.Path() + "/log/debug.log");
        EXPECT_EQ(log.find(kStarting) != std::string::npos, c.written) << c.level << "\n" << log;
        EXPECT_EQ(log.find(kStopping) != std::string::npos, c.written) << c.level << "\n" << log;
        if (!c.written) {
            EXPECT_EQ(log.find("[TARN]"), std::string::npos) << "level 0 lets no line through\n" << log;
        }
    }
}

// The request log: on only for exactly "true"; a relative folder (the default) is taken in the machine's log
// folder, an empty one is that folder itself; an absolute folder needs "isrelativeoutputdir" other than "true",
// and without any folder the log is switched off with a warning.
TEST(TarnStartUpTest, RequestLogSwitchAndFolder) {
    struct Case {
        const char* label;
        TarnSettings settings;
        const char* file; // under the machine root, or "" when no request log may be written
        const char* warning;
    };
    const std::string elsewhere = kyvtest::MakeTempFolder("tarnreqlog.");
    const Case cases[] = {
        {"exactly true",
         {{"TarnService.logrequest", "true"}, {"TarnService.logrequestoutputdir", "tarn"}},
         "/log/tarn/request.log",
         ""},
        {"True is not true", {{"TarnService.logrequest", "True"}, {"TarnService.logrequestoutputdir", "tarn"}}, "", ""},
        {"empty relative folder", {{"TarnService.logrequest", "true"}}, "/log/request.log", ""},
        {"nested relative folder",
         {{"TarnService.logrequest", "true"},
          {"TarnService.logrequestoutputdir", "tarn/requests"},
          {"TarnService.isrelativeoutputdir", "true"}},
         "/log/tarn/requests/request.log",
         ""},
        {"no folder at all",
         {{"TarnService.logrequest", "true"}, {"TarnService.isrelativeoutputdir", "false"}},
         "",
         "[TarnService] [Starting Tarn Service] [cannot create request log directory, disable log request]"},
    };
    for (const Case& c : cases) {
        kyvtest::TempMachineRoot caseRoot;
        TarnSettings settings = c.settings;
        settings.emplace("TarnService.log", "true");
        settings.emplace("TarnService.loglevel", "4");
        RunOneEcho(settings, c.label);
        const std::string logFolder = caseRoot.Path() + "/log";
        if (*c.file != '\0') {
            const std::string log = ReadText(caseRoot.Path() + c.file);
            EXPECT_NE(log.find(std::string(">Request>") + kEcho), std::string::npos) << c.label << "\n" << log;
            EXPECT_NE(log.find(std::string(">Answer>") + kEchoAnswer), std::string::npos) << c.label << "\n" << log;
        } else {
            for (const char* file : {"/request.log", "/tarn/request.log"}) {
                EXPECT_FALSE(Exists(logFolder + file)) << c.label << " " << file;
            }
        }
        const std::string debugLog = ReadText(logFolder + "/debug.log");
        if (*c.warning != '\0') {
            EXPECT_NE(debugLog.find(c.warning), std::string::npos) << c.label << "\n" << debugLog;
        } else {
            EXPECT_EQ(debugLog.find("disable log request"), std::string::npos) << c.label << "\n" << debugLog;
        }
    }

    // An absolute folder, taken as it is.
    kyvtest::TempMachineRoot caseRoot;
    RunOneEcho({{"TarnService.logrequest", "true"},
                {"TarnService.isrelativeoutputdir", "false"},
                {"TarnService.logrequestoutputdir", elsewhere + "/requests"}},
               "absolute folder");
    EXPECT_NE(ReadText(elsewhere + "/requests/request.log").find(std::string(">Answer>") + kEchoAnswer),
              std::string::npos);
    EXPECT_FALSE(Exists(caseRoot.Path() + "/log/request.log"));
    kyvtest::RemoveTree(elsewhere);
}

// A manager that refuses to start ends the program with 71 after the clean-up; nothing is served meanwhile.
TEST(TarnStartUpTest, AManagerThatCannotStartEndsWith71) {
    const char* keys[] = {"ServiceSettingManager.connectorsdescription",
                          "ServiceSettingManager.selectwriterdescription",
                          "ServiceSettingManager.selectreaderdescription"};
    for (const char* key : keys) {
        kyvtest::TempMachineRoot root;
        ProgramFolder folder({{key, ""},
                              {"TarnService.log", "true"},
                              {"TarnServerManager.serveraddress", "TarnStart" + std::to_string(::getpid())},
                              {"TarnServerManager.port", std::to_string(kyvtest::ReserveLoopbackPorts())},
                              {"TarnServerManager.enabletcpatstart", "true"}});
        std::string output;
        EXPECT_EQ(kyvtest::RunProgram(folder.Program(), {"/consoleMode"}, 10000, &output, folder.Environment()), 71)
            << key << " " << output;
        const std::string log = ReadText(root.Path() + "/log/debug.log");
        const size_t failed = log.find("[TarnService] [run] [create ServiceSettingManager] [fail]");
        EXPECT_NE(failed, std::string::npos) << key << "\n" << log;
        EXPECT_NE(log.find(kStopping, failed == std::string::npos ? 0 : failed), std::string::npos) << key;
        EXPECT_EQ(log.find("[create ServicePrintManager]"), std::string::npos) << "start-up goes no further";
        EXPECT_EQ(log.find("[create TarnPipeServerManager]"), std::string::npos);
    }
}

// A second service on the port of a running one does not share it: it ends with 69 and says why, and the first
// one goes on answering every client.
TEST(TarnStartUpTest, ASecondServiceOnATakenPortEndsWith69) {
    kyvtest::TempMachineRoot root;
    RunningTarnSvc first;
    TcpRpcClient before;
    ASSERT_TRUE(before.Connect(first.Port(), 10000));
    EXPECT_EQ(before.Call(kEcho), kEchoAnswer);
    before.Close();

    ProgramFolder folder({{"TarnService.log", "true"},
                          {"TarnServerManager.serveraddress", "TarnSecond" + std::to_string(::getpid())},
                          {"TarnServerManager.port", std::to_string(first.Port())},
                          {"TarnServerManager.enabletcpatstart", "true"}});
    std::string output;
    EXPECT_EQ(kyvtest::RunProgram(folder.Program(), {"/consoleMode"}, 10000, &output, folder.Environment()), 69)
        << output;
    EXPECT_NE(ReadText(root.Path() + "/log/debug.log")
                  .find("[Start] [cannot listen on 127.0.0.1 port " + std::to_string(first.Port()) + "]"),
              std::string::npos);
    // Connections spread over two listeners would leave some of these with the second, which has gone.
    for (int i = 0; i < 20; ++i) {
        TcpRpcClient tcp;
        ASSERT_TRUE(tcp.Connect(first.Port(), 10000)) << i;
        EXPECT_EQ(tcp.Call(kEcho), kEchoAnswer) << i;
    }
    EXPECT_EQ(first.Stop(), 0);
}

} // namespace
