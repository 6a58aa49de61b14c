// "TARN.GetParam" and "TARN.SetParam" against a running TarnSvc: the parameters it reports, and the TCP server
// stopped, moved to another port and started again at run time (over the pipe and over TCP itself).
#include "RunningTarnSvc.h"

#include "TempMachineRoot.h"
#include "TestPorts.h"

#include "platform/SystemInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tarntest;

namespace {

constexpr const char* kPortKey = "TarnServerManager.port";
constexpr const char* kTcpKey = "TarnServerManager.tcpenabled";

// Opens a connection of its own for each call, so it can follow the server from port to port. If
// none can be made within 2000 ms it returns a default answer, which the tests notice by comparing
// the result.
RpcAnswer TcpCall(int port, const std::string& method, const std::map<std::string, std::string>& params) {
    TcpRpcClient client;
    if (!client.Connect(port, 2000)) {
        return RpcAnswer();
    }
    return ParseAnswer(client.Call(RpcRequest(method, params)));
}

// Tells whether a connection can be made at this moment; the zero time-out is there because the
// tests ask about the present state.
bool Listening(int port) {
    TcpRpcClient client;
    return client.Connect(port, 0);
}

// A loopback socket that holds a port bound (and listening) while it lives.
class PortHolder {
public:
    // The port field stays zero, so the kernel picks a free port and getsockname reads back which
    // one. The steps are chained with &&, so if one fails the port stays 0, which the test checks
    // before relying on it.
    PortHolder() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            ::listen(fd_, 1) == 0 && ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    // The descriptor is open until here, even if bind or listen failed, and closing it frees the
    // port.
    ~PortHolder() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST(TarnParamProcessTest, ReadsTheServiceParameters) {
    kyvtest::TempMachineRoot root;
    // The time-out is deliberately not a number: the service must start all the same and report
    // its default, 5000, in the table below.
    RunningTarnSvc service(TarnSettings{{"TarnTcpServerConnectionSupervisor.receivetimeout", "not a number"}});
    ASSERT_TRUE(service.Connect());

    struct Case {
        std::string key;
        std::string result;
    };
    const Case cases[] = {
        {kPortKey, std::to_string(service.Port())},
        {kTcpKey, "true"},
        {"TarnService.requestlanguageversion", "3.0"},
        {"TarnTcpServerConnectionSupervisor.receivetimeout", "5000"}, // not a number: the default
    };
    for (const Case& c : cases) {
        RpcAnswer answer = service.Call("TARN.GetParam", {{"key", c.key}});
        EXPECT_TRUE(answer.hasResult) << c.key << " " << answer.message;
        EXPECT_EQ(answer.result, c.result) << c.key;
    }
    // The version is the program's file version: the build's four numbers.
    RpcAnswer version = service.Call("TARN.GetParam", {{"key", "TarnService.version"}});
    EXPECT_TRUE(version.hasResult) << version.code << " " << version.message;
    // Compared with the build's own version text rather than a literal, so the test needs no edit
    // when the version changes.
    EXPECT_EQ(version.result, platform::BuildVersionText());

    RpcAnswer unknown = service.Call("TARN.GetParam", {{"key", "TarnServerManager.maxqueued"}});
    EXPECT_EQ(unknown.code, 2100);
    EXPECT_EQ(unknown.message, "(W) The parameter key is invalid");
    // A readable but fixed key is refused with the code for an unknown key, not with the 2001 of a
    // failed change.
    RpcAnswer readOnly = service.Call("TARN.SetParam", {{"key", "TarnService.version"}, {"data", "9.9.9.9"}});
    EXPECT_EQ(readOnly.code, 2100);
    RpcAnswer noData = service.Call("TARN.SetParam", {{"key", kPortKey}});
    EXPECT_EQ(noData.code, -32602);
    EXPECT_EQ(noData.message, "(E) Invalid params: \"data\" is missing");
    RpcAnswer noMethod = service.Call("TARN.Get", {{"key", kPortKey}});
    EXPECT_EQ(noMethod.code, -32601);
    EXPECT_EQ(noMethod.message, "(E) Method not found");
    EXPECT_EQ(service.Stop(), 0);
}

// A program folder without the program: the version cannot be read, and asking for it is an error.
TEST(TarnParamProcessTest, VersionOfAMissingProgramIsAGetParameterError) {
    kyvtest::TempMachineRoot root;
    // The process id in the name keeps test programs running at the same time off each other's
    // pipe.
    const std::string pipeName = "TarnNoBinary" + std::to_string(::getpid());
    ProgramFolder folder({{"TarnServerManager.serveraddress", pipeName}});
    // Only the copy in the program folder is removed. The process below is started from the
    // build's binary directory but gets this folder's environment, so it runs while the program it
    // looks up there is gone.
    ASSERT_EQ(::unlink(folder.Program().c_str()), 0);
    kyvtest::ChildProcess process(kyvtest::BinDir() + "/TarnSvc", {"/consoleMode"}, folder.Environment());
    PipeRpcClient pipe;
    ASSERT_TRUE(pipe.Open("\\\\.\\pipe\\" + pipeName, 10000));
    RpcAnswer version = ParseAnswer(pipe.Call(RpcRequest("TARN.GetParam", {{"key", "TarnService.version"}})));
    EXPECT_FALSE(version.hasResult) << version.result;
    EXPECT_EQ(version.code, 2000);
    EXPECT_EQ(version.message, "(E) Get parameter error");
    // The other parameters are still there.
    RpcAnswer language =
        ParseAnswer(pipe.Call(RpcRequest("TARN.GetParam", {{"key", "TarnService.requestlanguageversion"}})));
    EXPECT_EQ(language.result, "3.0");
    // SIGTERM must lead to an orderly end with exit code 0. The code starts at -1 so that a value
    // never filled in cannot pass for success.
    process.Kill(SIGTERM);
    int code = -1;
    EXPECT_TRUE(process.Wait(10000, &code));
    EXPECT_EQ(code, 0);
}

TEST(TarnParamProcessTest, StopsMovesAndRestartsTheTcpServer) {
    kyvtest::TempMachineRoot root;
    RunningTarnSvc service;
    ASSERT_TRUE(service.Connect());
    const int newPort = kyvtest::ReserveLoopbackPorts();
    const std::string newPortText = std::to_string(newPort);

    // While it listens the port stays as it is.
    RpcAnswer busy = service.Call("TARN.SetParam", {{"key", kPortKey}, {"data", newPortText}});
    EXPECT_EQ(busy.code, 2001);
    EXPECT_EQ(busy.message, "(E) Set parameter error");
    // The refused change must leave no trace: the port reported is still the one in use.
    EXPECT_EQ(service.Call("TARN.GetParam", {{"key", kPortKey}}).result, std::to_string(service.Port()));

    // Stopped over TCP itself: the request that stops the server still gets its answer.
    RpcAnswer off = TcpCall(service.Port(), "TARN.SetParam", {{"key", kTcpKey}, {"data", "false"}});
    EXPECT_EQ(off.result, "OK");
    // TCP is off by now, so this question and the following ones travel over the pipe, which must
    // keep working.
    EXPECT_EQ(service.Call("TARN.GetParam", {{"key", kTcpKey}}).result, "false");
    EXPECT_FALSE(Listening(service.Port()));

    // The server is stopped, so its running state cannot be the reason for this refusal: 70000 is
    // above 65535, the highest TCP port. The valid port on the next line is then accepted.
    EXPECT_EQ(service.Call("TARN.SetParam", {{"key", kPortKey}, {"data", "70000"}}).code, 2001);
    EXPECT_EQ(service.Call("TARN.SetParam", {{"key", kPortKey}, {"data", newPortText}}).result, "OK");
    EXPECT_EQ(service.Call("TARN.GetParam", {{"key", kPortKey}}).result, newPortText);
    // The switch value must be exactly "true". The upper-case form is refused, and the server
    // stays off.
    EXPECT_EQ(service.Call("TARN.SetParam", {{"key", kTcpKey}, {"data", "TRUE"}}).code, 2001);
    EXPECT_EQ(service.Call("TARN.GetParam", {{"key", kTcpKey}}).result, "false");

    // The pipe request carries no claim about where it comes from and may still turn TCP on, so
    // the service counts a pipe caller as local.
    RpcAnswer on = service.Call("TARN.SetParam", {{"key", kTcpKey}, {"data", "true"}});
    EXPECT_EQ(on.result, "OK");
    EXPECT_EQ(service.Call("TARN.GetParam", {{"key", kTcpKey}}).result, "true");
    // An echo over the new port proves that the server really moved and does not merely report the
    // new number. The old port must then refuse connections.
    RpcAnswer echo = TcpCall(newPort, "ECHO.Echo", {{"data", "moved"}});
    EXPECT_EQ(echo.result, "moved");
    EXPECT_FALSE(Listening(service.Port()));
    // Once more while listening: nothing changes.
    EXPECT_EQ(TcpCall(newPort, "TARN.SetParam", {{"key", kTcpKey}, {"data", "true"}}).result, "OK");
    EXPECT_EQ(TcpCall(newPort, "ECHO.Echo", {{"data", "still"}}).result, "still");
    EXPECT_EQ(service.Stop(), 0);
}

TEST(TarnParamProcessTest, PortInUseLeavesTheServerStopped) {
    kyvtest::TempMachineRoot root;
    RunningTarnSvc service;
    ASSERT_TRUE(service.Connect());
    // Lives to the end of the test, so its port is still taken when the service tries to start on
    // it.
    PortHolder holder;
    ASSERT_NE(holder.Port(), 0);
    // The stop has to come first, because the port cannot be changed while the server listens.
    ASSERT_EQ(service.Call("TARN.SetParam", {{"key", kTcpKey}, {"data", "false"}}).result, "OK");
    // A port held by somebody else is accepted here: setting it does not try to bind it, so the
    // conflict appears only when the server is turned on.
    ASSERT_EQ(service.Call("TARN.SetParam", {{"key", kPortKey}, {"data", std::to_string(holder.Port())}}).result, "OK");
    RpcAnswer on = service.Call("TARN.SetParam", {{"key", kTcpKey}, {"data", "true"}});
    EXPECT_EQ(on.code, 2001);
    // After the failed start the state must read "false". That is also what allows the port to be
    // changed again below, without another stop.
    EXPECT_EQ(service.Call("TARN.GetParam", {{"key", kTcpKey}}).result, "false");
    // Back on a free port it starts.
    const int freePort = kyvtest::ReserveLoopbackPorts();
    ASSERT_EQ(service.Call("TARN.SetParam", {{"key", kPortKey}, {"data", std::to_string(freePort)}}).result, "OK");
    EXPECT_EQ(service.Call("TARN.SetParam", {{"key", kTcpKey}, {"data", "true"}}).result, "OK");
    // The echo shows that the earlier failure left nothing behind that keeps the server from
    // serving on a free port.
    EXPECT_EQ(TcpCall(freePort, "ECHO.Echo", {{"data", "up"}}).result, "up");
    EXPECT_EQ(service.Stop(), 0);
}

} // namespace
