// TarnSvc as a program: console mode over the pipe and TCP, the error objects, framing over TCP, size caps,
// start-up failures and exit codes, the request log, the service registration, and a load of concurrent
// clients. Every test has its own machine root, program folder and TCP port.
#include "TarnSvcTestSupport.h"
#include "Tarn/RunningTarnSvc.h"

#include "ChildProcess.h"
#include "TempMachineRoot.h"
#include "TestPorts.h"

#include "platform/Services.h"
#include "platform/WinError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

using namespace tarntest;

namespace {

constexpr const char* kEchoHi = R"({"jsonrpc":"2.0","method":"ECHO.Echo","params":{"data":"hi"},"id":"1"})";
constexpr const char* kEchoHiAnswer = R"({"jsonrpc":"2.0","result":"hi","id":"1"})";
constexpr int kStartTimeoutMs = 10000;
using Settings = std::map<std::string, std::string>;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// A running TarnSvc in console mode with its own folder and configuration.
using Service = RunningTarnSvc;

std::string Request(const std::string& method, const std::string& params, const std::string& id) {
    return R"({"jsonrpc":"2.0","method":")" + method + "\"" + (params.empty() ? "" : ",\"params\":" + params) +
           R"(,"id":")" + id + "\"}";
}

struct AnswerCase {
    std::string request;
    std::string answer;
};

std::vector<AnswerCase> AnswerCases() {
    return {
        {kEchoHi, kEchoHiAnswer},
        {Request("ECHO.Echo", R"({"data":"\u00e9t\u00e9 \"quoted\" {braces}"})", "2"),
         "{\"jsonrpc\":\"2.0\",\"result\":\"\xc3\xa9t\xc3\xa9 \\\"quoted\\\" {braces}\",\"id\":\"2\"}"},
        {R"({"jsonrpc":"2.0","method":"ECHO.Echo","params":{"data":"hi"},"id":})",
         R"({"jsonrpc":"2.0","error":{"code":-32700,"message":"(E) Parse error"},"id":null})"},
        {R"({"jsonrpc":"2.0","params":{"data":"hi"},"id":"3"})",
         R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"(E) Invalid Request"},"id":null})"},
        {Request("NOPE.Echo", R"({"data":"hi"})", "4"),
         R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"(E) Method not found"},"id":"4"})"},
        {Request("ECHO.Echo", "", "5"),
         R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"(E) Invalid params: \"data\" is missing"},"id":"5"})"},
    };
}

TEST(TarnSvcProcessTest, AnswersOverThePipeAndOverTcp) {
    kyvtest::TempMachineRoot root;
    Service service(Settings{});
    TcpRpcClient tcp;
    ASSERT_TRUE(tcp.Connect(service.Port(), kStartTimeoutMs));
    PipeRpcClient pipe;
    ASSERT_TRUE(pipe.Open(service.PipeName(), kStartTimeoutMs));
    for (const AnswerCase& c : AnswerCases()) {
        // Each request goes on the same connection after the previous answer.
        EXPECT_EQ(c.answer, tcp.Call(c.request)) << "tcp: " << c.request;
        EXPECT_EQ(c.answer, pipe.Call(c.request)) << "pipe: " << c.request;
    }
    EXPECT_EQ(0, service.Stop());
}

TEST(TarnSvcProcessTest, TcpFramingTimeoutAndSizeCap) {
    kyvtest::TempMachineRoot root;
    Service service(Settings{{"TarnTcpServerConnectionSupervisor.receivetimeout", "300"},
                             {"TarnTcpServerConnectionSupervisor.receivebuffersize", "7"},
                             {"TarnTcpServerConnectionSupervisor.maxrequestsize", "4096"}});
    const std::string request = kEchoHi;

    // In pieces with pauses shorter than the time-out: answered once.
    TcpRpcClient pieces;
    ASSERT_TRUE(pieces.Connect(service.Port(), kStartTimeoutMs));
    for (size_t i = 0; i < request.size(); i += 20) {
        ASSERT_TRUE(pieces.Send(request.substr(i, 20)));
        std::string early;
        if (i + 20 >= request.size()) {
            break;
        }
        EXPECT_FALSE(pieces.ReadAnswer(&early, 50))
            << "answered before the request was complete: " << early << " at " << i;
    }
    std::string answer;
    ASSERT_TRUE(pieces.ReadAnswer(&answer, 5000));
    EXPECT_EQ(kEchoHiAnswer, answer);
    // Idle between requests for longer than the receive time-out: the connection stays, and waiting for its
    // next request costs no CPU (it blocks in poll).
    const long ticksBefore = CpuTicks(service.Process().Pid());
    EXPECT_FALSE(pieces.ClosedByServer(1000));
    EXPECT_LT(CpuTicks(service.Process().Pid()) - ticksBefore, 10) << "clock ticks used while idle for 1 s";
    EXPECT_EQ(kEchoHiAnswer, pieces.Call(request));

    // A pause longer than the time-out inside a request: closed without answer.
    TcpRpcClient stalled;
    ASSERT_TRUE(stalled.Connect(service.Port(), 1000));
    ASSERT_TRUE(stalled.Send(request.substr(0, 10)));
    EXPECT_TRUE(stalled.ClosedByServer(3000));

    // Not a JSON-RPC start: closed without answer.
    TcpRpcClient garbage;
    ASSERT_TRUE(garbage.Connect(service.Port(), 1000));
    ASSERT_TRUE(garbage.Send("hello {}"));
    EXPECT_TRUE(garbage.ClosedByServer(3000));

    // Beyond the size cap: an error, then the connection closes.
    TcpRpcClient big;
    ASSERT_TRUE(big.Connect(service.Port(), 1000));
    ASSERT_TRUE(big.Send(R"({"jsonrpc":"2.0","method":"ECHO.Echo","params":{"data":")" + std::string(8000, 'x')));
    ASSERT_TRUE(big.ReadAnswer(&answer, 5000));
    EXPECT_EQ(R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"(E) Invalid Request"},"id":null})", answer);
    EXPECT_TRUE(big.ClosedByServer(3000));

    // The server still serves.
    EXPECT_EQ(kEchoHiAnswer, pieces.Call(request));
    EXPECT_EQ(0, service.Stop());
}

TEST(TarnSvcProcessTest, PipeSessionsReadLongMessagesAndReleaseTheirInstance) {
    kyvtest::TempMachineRoot root;
    Service service(Settings{{"TarnPipeServerConnectionSupervisor.receivebuffersize", "16"},
                             {"TarnPipeServerConnectionSupervisor.maxrequestsize", "4096"}});
    PipeRpcClient pipe;
    ASSERT_TRUE(pipe.Open(service.PipeName(), kStartTimeoutMs));
    // Longer than the receive buffer: read in pieces, processed once.
    const std::string data(1000, 'z');
    EXPECT_EQ(R"({"jsonrpc":"2.0","result":")" + data + R"(","id":"9"})",
              pipe.Call(Request("ECHO.Echo", R"({"data":")" + data + "\"}", "9")));

    // A session that ends on its own (invalid start, incomplete message, oversize) releases its instance:
    // the client sees the pipe end instead of waiting for an answer.
    const std::string endings[] = {"hello", R"({"jsonrpc":"2.0",)", ""};
    for (const std::string& ending : endings) {
        PipeRpcClient other;
        ASSERT_TRUE(other.Open(service.PipeName(), 2000));
        ASSERT_TRUE(other.Send(ending));
        std::string message;
        EXPECT_FALSE(other.ReadMessage(&message, 3000)) << "answered: " << message;
        EXPECT_EQ(platform::kErrorBrokenPipe, platform::GetLastError()) << "\"" << ending << "\"";
    }
    PipeRpcClient big;
    ASSERT_TRUE(big.Open(service.PipeName(), 2000));
    std::string answer = big.Call(Request("ECHO.Echo", R"({"data":")" + std::string(5000, 'x') + "\"}", "1"));
    EXPECT_EQ(R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"(E) Invalid Request"},"id":null})", answer);
    std::string more;
    EXPECT_FALSE(big.ReadMessage(&more, 3000));

    EXPECT_EQ(kEchoHiAnswer, pipe.Call(kEchoHi)); // the first session is untouched
    EXPECT_EQ(0, service.Stop());
}

struct ExitCase {
    std::map<std::string, std::string> settings;
    std::vector<std::string> args;
    int exitCode;
    const char* output; // expected in standard output, when not empty
};

TEST(TarnSvcProcessTest, StartUpOutcomesAndExitCodes) {
    const ExitCase cases[] = {
        // An empty pipe name can reach nobody: the start fails rather than reporting success.
        {{{"TarnServerManager.serveraddress", ""}}, {"/consoleMode"}, 69, ""},
        {{{"TarnService.loglevel", "abc"}}, {"/consoleMode"}, 70, ""},
        {{{"TarnServerManager.bindaddress", "not-an-address"}}, {"--consoleMode"}, 69, ""},
        {{}, {}, 0, ""}, // interactive without consoleMode: nothing starts
        {{}, {"/help"}, 0, "Tarn Service."},
        {{}, {"--help"}, 0, "consoleMode"},
        {{}, {"/noSuchOption"}, 70, ""},
        {{}, {"/registerService", "/startup:sometimes"}, 70, ""},
    };
    for (const ExitCase& c : cases) {
        kyvtest::TempMachineRoot root;
        auto settings = c.settings;
        settings.emplace("TarnServerManager.serveraddress", "TarnExit" + std::to_string(::getpid()));
        settings.emplace("TarnServerManager.port", std::to_string(kyvtest::ReserveLoopbackPorts()));
        settings.emplace("TarnServerManager.enabletcpatstart", "true");
        ProgramFolder folder(settings);
        std::string output;
        EXPECT_EQ(c.exitCode, kyvtest::RunProgram(folder.Program(), c.args, 10000, &output, folder.Environment()))
            << (c.args.empty() ? "" : c.args[0]) << " " << output;
        if (*c.output != '\0') {
            EXPECT_NE(std::string::npos, output.find(c.output)) << output;
        }
    }
}

TEST(TarnSvcProcessTest, RequestLogRecordsRequestAndAnswer) {
    kyvtest::TempMachineRoot root;
    Service service(Settings{{"TarnService.logrequest", "true"}, {"TarnService.logrequestoutputdir", "tarn"}});
    TcpRpcClient tcp;
    ASSERT_TRUE(tcp.Connect(service.Port(), kStartTimeoutMs));
    EXPECT_EQ(kEchoHiAnswer, tcp.Call(kEchoHi));
    // The pipe sessions log theirs the same way.
    const std::string pipeRequest = Request("ECHO.Echo", R"({"data":"by pipe"})", "p");
    const std::string pipeAnswer = R"({"jsonrpc":"2.0","result":"by pipe","id":"p"})";
    PipeRpcClient pipe;
    ASSERT_TRUE(pipe.Open(service.PipeName(), kStartTimeoutMs));
    EXPECT_EQ(pipeAnswer, pipe.Call(pipeRequest));
    EXPECT_EQ(0, service.Stop());
    std::ifstream file(root.Path() + "/log/tarn/request.log");
    std::stringstream text;
    text << file.rdbuf();
    const std::string log = text.str();
    const std::pair<std::string, std::string> exchanges[] = {{kEchoHi, kEchoHiAnswer}, {pipeRequest, pipeAnswer}};
    for (const auto& exchange : exchanges) {
        const size_t request = log.find(">Request>" + exchange.first);
        const size_t answer = log.find(">Answer>" + exchange.second);
        EXPECT_NE(std::string::npos, request) << log;
        EXPECT_NE(std::string::npos, answer) << log;
        EXPECT_LT(request, answer);
    }
}

TEST(TarnSvcProcessTest, RegistersRunsAndStopsAsAService) {
    kyvtest::TempMachineRoot root;
    const int port = kyvtest::ReserveLoopbackPorts();
    const std::string pipeName = "TarnSvcTest" + std::to_string(port);
    ProgramFolder folder({{"TarnServerManager.serveraddress", pipeName},
                          {"TarnServerManager.port", std::to_string(port)},
                          {"TarnServerManager.enabletcpatstart", "true"}});
    // The service is started by the layer with the starter's environment, so it finds this folder too.
    ::setenv("KYVERN_PROGRAM_DIR", folder.Path().c_str(), 1);
    std::string output;
    ASSERT_EQ(0, kyvtest::RunProgram(
                     folder.Program(),
                     {"/registerService", "/displayName:Tarn Test", "/description:SDK service", "/startup:automatic"},
                     10000, &output))
        << output;
    namespace svc = platform::services;
    svc::ServiceConfig config;
    ASSERT_EQ(platform::kErrorSuccess, svc::QueryServiceConfig("TarnSvc", &config));
    EXPECT_EQ("Tarn Test", config.displayName);
    EXPECT_EQ("SDK service", config.description);
    EXPECT_EQ(svc::StartType::Auto, config.startType);
    EXPECT_TRUE(config.arguments.empty());

    ASSERT_EQ(platform::kErrorSuccess, svc::StartService("TarnSvc"));
    ASSERT_EQ(platform::kErrorSuccess, svc::WaitForServiceState("TarnSvc", svc::kServiceRunning, 10000));
    PipeRpcClient pipe;
    ASSERT_TRUE(pipe.Open("\\\\.\\pipe\\" + pipeName, kStartTimeoutMs));
    EXPECT_EQ(kEchoHiAnswer, pipe.Call(kEchoHi));
    TcpRpcClient tcp;
    ASSERT_TRUE(tcp.Connect(port, kStartTimeoutMs));
    EXPECT_EQ(kEchoHiAnswer, tcp.Call(kEchoHi));

    ASSERT_EQ(platform::kErrorSuccess, svc::ControlService("TarnSvc", svc::kControlStop));
    svc::ServiceQuery query;
    ASSERT_EQ(platform::kErrorSuccess, svc::WaitForServiceState("TarnSvc", svc::kServiceStopped, 10000, &query));
    EXPECT_EQ(0u, query.status.win32ExitCode);
    EXPECT_TRUE(tcp.ClosedByServer(3000));

    EXPECT_EQ(0, kyvtest::RunProgram(folder.Program(), {"--unregisterService"}, 10000, &output)) << output;
    EXPECT_EQ(platform::kErrorServiceDoesNotExist, svc::QueryServiceConfig("TarnSvc", &config));
    ::unsetenv("KYVERN_PROGRAM_DIR");
}

// Runs clients x requests echo calls, each client on its own connection; true when every answer came, in order.
bool EchoLoad(int port, int clients, int requests) {
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            TcpRpcClient client;
            if (!client.Connect(port, 5000)) {
                ++failures;
                return;
            }
            for (int r = 0; r < requests; ++r) {
                const std::string id = std::to_string(c) + "-" + std::to_string(r);
                const std::string data = "client " + std::to_string(c) + " request " + std::to_string(r);
                const std::string expected = R"({"jsonrpc":"2.0","result":")" + data + R"(","id":")" + id + "\"}";
                if (client.Call(Request("ECHO.Echo", R"({"data":")" + data + "\"}", id), 20000) != expected) {
                    ++failures;
                    return;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    return failures == 0;
}

// The same over the pipe: every client opens its own instance at the same moment.
bool PipeEchoLoad(const std::string& pipeName, int clients, int requests, std::string* failure) {
    std::mutex mutex;
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            PipeRpcClient client;
            std::string problem;
            if (!client.Open(pipeName, 5000)) {
                problem = "cannot open";
            }
            for (int r = 0; r < requests && problem.empty(); ++r) {
                const std::string id = std::to_string(c) + "-" + std::to_string(r);
                const std::string expected = R"({"jsonrpc":"2.0","result":"x","id":")" + id + "\"}";
                const std::string answer = client.Call(Request("ECHO.Echo", R"({"data":"x"})", id), 20000);
                if (answer != expected) {
                    problem = "request " + std::to_string(r) + ": " + answer + " (error " +
                              std::to_string(platform::GetLastError()) + ")";
                }
            }
            if (!problem.empty()) {
                std::lock_guard<std::mutex> lock(mutex);
                *failure = "client " + std::to_string(c) + ": " + problem;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    return failure->empty();
}

TEST(TarnSvcProcessTest, ConcurrentPipeClientsGetEveryAnswer) {
    kyvtest::TempMachineRoot root;
    Service service(Settings{});
    std::string failure;
    EXPECT_TRUE(PipeEchoLoad(service.PipeName(), 16, 200, &failure)) << failure;
    EXPECT_EQ(0, service.Stop());
}

TEST(TarnSvcProcessTest, ConcurrentClientsGetEveryAnswerAndMemoryReturns) {
    kyvtest::TempMachineRoot root;
    // Fewer dispatcher threads than clients: the others wait in the queue for their turn.
    Service service(Settings{{"TarnServerManager.maxthreads", "8"}});
    TcpRpcClient probe;
    ASSERT_TRUE(probe.Connect(service.Port(), kStartTimeoutMs));
    ASSERT_EQ(kEchoHiAnswer, probe.Call(kEchoHi));
    probe.Close();

    ASSERT_TRUE(EchoLoad(service.Port(), 32, 1000));
    const long baseline = ResidentKb(service.Process().Pid());
    ASSERT_GT(baseline, 0);
    ASSERT_TRUE(EchoLoad(service.Port(), 32, 1000));
    ASSERT_TRUE(EchoLoad(service.Port(), 32, 1000));
    const long after = ResidentKb(service.Process().Pid());
    // 64,000 more requests: a leak of even 32 bytes a request would show as 2 MB. (The address sanitizer's
    // quarantine holds freed memory back, so the figure means nothing in such a build.)
    if (!kAddressSanitizer) {
        EXPECT_LT(after - baseline, 1536) << "baseline " << baseline << " kB, after " << after << " kB";
    }
    EXPECT_EQ(0, service.Stop());
}

} // namespace
