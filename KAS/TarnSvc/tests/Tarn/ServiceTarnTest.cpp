// The parameter service: the manager over a scripted TCP server (keys, refusals, start failures, remote
// callers), the interpreter's checks, and the caller's locality as the request supervisor hands it on.
#include "CallerOrigin.h"
#include "DataBufferManager.h"
#include "ITarnServerManager.h"
#include "ServiceJsonRpcRequestSupervisor.h"
#include "ServiceTarnInterpreter.h"
#include "ServiceTarnManager.h"
#include "Tarn/InterpretRequest.h"
#include "TransversalContextProvider.h"

#include <Poco/Exception.h>
#include <Poco/Net/IPAddress.h>
#include <Poco/Net/NetException.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

using namespace Tarn;

// A TCP server that does what the test says and counts what it was asked.
class ScriptedServer : public ITarnServerManager {
public:
    // The attempt is counted before anything can fail, so a test can tell a start that failed from
    // one that was never tried. When the scripted exception is raised, the started flag keeps the
    // value it had.
    bool Start() override {
        ++starts;
        if (throwOnStart) {
            throw Poco::Net::NetException("address already in use");
        }
        // The flag follows the scripted outcome, so a start that returns false also leaves the
        // server reported as stopped.
        started = startSucceeds;
        return startSucceeds;
    }
    // Counts calls made on a stopped server too, which lets the switch test prove that a redundant
    // "false" never gets this far.
    void Stop() override {
        ++stops;
        started = false;
    }
    bool IsStarted() override { return started; }
    // The failure hook runs before the lookup, so a test can raise any exception from beneath the
    // manager. An unknown name gives an empty string, not an error.
    std::string GetParam(const std::string& name) override {
        if (getFailure) {
            getFailure();
        }
        auto found = params.find(name);
        return found == params.end() ? std::string() : found->second;
    }
    // Refuses while the server is started, whatever the key, so a test that wants a value stored
    // must clear the started flag first. Once accepted, a value is stored unchecked under the
    // given name.
    bool SetParam(const std::string& name, const std::string& value) override {
        if (started || !acceptSet) {
            return false;
        }
        params[name] = value;
        return true;
    }

    // The server counts as listening from the beginning of each test, so tests of starting or of
    // storing a value switch this off themselves.
    bool started = true;
    bool startSucceeds = true;
    bool throwOnStart = false;
    bool acceptSet = true;
    std::function<void()> getFailure; // raises inside GetParam when set
    int starts = 0;
    int stops = 0;
    // There is no "TarnServerManager.tcpenabled" entry here: its value has to come from IsStarted,
    // since GetParam would give an empty string for it.
    std::map<std::string, std::string> params = {{"TarnServerManager.port", "9000"},
                                                 {"TarnTcpServerConnectionSupervisor.receivetimeout", "5000"},
                                                 {"TarnService.version", "3.2.0.7"},
                                                 {"TarnService.requestlanguageversion", "3.0"}};
};

class ServiceTarnTest : public ::testing::Test {
protected:
    // Registers the scripted server under "tcp", the name that a later test removes to see
    // requests answered without a server.
    void SetUp() override {
        registry_ = TransversalContextProvider::Create();
        ASSERT_TRUE(registry_->Initialize());
        ASSERT_TRUE(registry_->AddContext("tcp", &server_));
    }

    // Runs one request through the interpreter: the code, and the result in *result ("<none>" without one).
    std::string Run(RpcFields request, std::string* result = nullptr) {
        return tarntest::InterpretRequest<ServiceTarnInterpreter>(request, registry_.get(), result);
    }

    // Declared before the registry, which was given its address: members are destroyed in reverse
    // order, so the server outlives the registry.
    ScriptedServer server_;
    std::unique_ptr<ITransversalContextProvider> registry_;
};

TEST_F(ServiceTarnTest, GetParamReadsTheFiveKeysAndRefusesOthers) {
    struct Case {
        std::string key;
        std::string code;
        std::string result;
    };
    // Emptied only for this test, as the fixture builds a new server each time. It separates a
    // known key without a value (2000) from an unknown key (2100).
    server_.params["TarnService.version"] = "";
    // Keys are matched exactly: "TarnServerManager.port" is answered with 9000, while the same
    // name with a capital P is as unknown as an empty key.
    const Case cases[] = {
        {"TarnServerManager.port", "0", "9000"},
        {"TarnTcpServerConnectionSupervisor.receivetimeout", "0", "5000"},
        {"TarnService.requestlanguageversion", "0", "3.0"},
        {"TarnServerManager.tcpenabled", "0", "true"},
        {"TarnService.version", "2000", "<none>"}, // an empty value is an error
        {"TarnServerManager.Port", "2100", "<none>"},
        {"TarnServerManager.maxqueued", "2100", "<none>"},
        {"", "2100", "<none>"},
    };
    for (const Case& c : cases) {
        std::string result;
        EXPECT_EQ(Run({{"method", "TARN.GetParam"}, {"key", c.key}}, &result), c.code) << c.key;
        EXPECT_EQ(result, c.result) << c.key;
    }
    // Only the flag changes, not the parameter map, so the switch from "true" to "false" shows
    // that this key reports the live state.
    server_.started = false;
    std::string result;
    EXPECT_EQ(Run({{"method", "TARN.GetParam"}, {"key", "TarnServerManager.tcpenabled"}}, &result), "0");
    EXPECT_EQ(result, "false");
}

TEST_F(ServiceTarnTest, SetParamStartsAndStopsOnlyForExactSwitchValues) {
    struct Case {
        bool startedBefore;
        std::string data;
        std::string code;
        bool startedAfter;
        int starts;
        int stops;
    };
    // Each row gives the state before, the value sent, the code, the state after and the expected
    // Start and Stop calls. For example, "false" on a listening server costs one Stop, but on a
    // stopped one none. A value other than the exact words "true" and "false" gives 2001 and
    // leaves the state alone, as the empty value on a listening server shows.
    const Case cases[] = {
        {true, "true", "0", true, 0, 0}, // already listening: nothing to do
        {true, "false", "0", false, 0, 1},    {false, "false", "0", false, 0, 0}, {false, "true", "0", true, 1, 0},
        {false, "True", "2001", false, 0, 0}, {false, "1", "2001", false, 0, 0},  {true, "", "2001", true, 0, 0},
    };
    for (const Case& c : cases) {
        // One server serves all rows, so state and counters are set anew each time. Otherwise the
        // Stop counted in the second row would still show in the third.
        server_.started = c.startedBefore;
        server_.starts = server_.stops = 0;
        std::string result;
        // The request is marked as local because turning the server on is refused to other
        // callers, which would hide what this table tests.
        EXPECT_EQ(Run({{"method", "TARN.SetParam"},
                       {"key", "TarnServerManager.tcpenabled"},
                       {"data", c.data},
                       {"caller.local", "true"}},
                      &result),
                  c.code)
            << c.data;
        EXPECT_EQ(result, c.code == "0" ? "OK" : "<none>") << c.data;
        EXPECT_EQ(server_.started, c.startedAfter) << c.data;
        EXPECT_EQ(server_.starts, c.starts) << c.data;
        EXPECT_EQ(server_.stops, c.stops) << c.data;
    }
}

TEST_F(ServiceTarnTest, FailedStartsGiveSetParameterError) {
    server_.started = false;
    server_.startSucceeds = false;
    const RpcFields on = {{"method", "TARN.SetParam"},
                          {"key", "TarnServerManager.tcpenabled"},
                          {"data", "true"},
                          {"caller.local", "true"}};
    // The two ways of failing are tried in turn: here Start returns false, below it throws. Both
    // must come back as 2001, and the exception must not escape from Run.
    EXPECT_EQ(Run(on), "2001");
    server_.startSucceeds = true;
    server_.throwOnStart = true; // the port cannot be bound
    EXPECT_EQ(Run(on), "2001");
    EXPECT_FALSE(server_.started);
    // Two calls mean that the first failure did not keep the second request from trying again.
    EXPECT_EQ(server_.starts, 2);
}

TEST_F(ServiceTarnTest, OnlyLocalCallersTurnTcpOn) {
    server_.started = false;
    // Only the exact text "true" counts as local, so an empty or upper-case value is refused like
    // "false". The request after the loop leaves the field out, with the same outcome.
    for (const char* locality : {"false", "", "TRUE"}) {
        EXPECT_EQ(Run({{"method", "TARN.SetParam"},
                       {"key", "TarnServerManager.tcpenabled"},
                       {"data", "true"},
                       {"caller.local", locality}}),
                  "2001");
    }
    EXPECT_EQ(Run({{"method", "TARN.SetParam"}, {"key", "TarnServerManager.tcpenabled"}, {"data", "true"}}), "2001");
    // No Start was even tried, so the 2001 answers came from the locality check and not from a
    // failing server.
    EXPECT_EQ(server_.starts, 0);
    // Turning it off, and the other keys, stay open to every caller.
    server_.started = true;
    // This also leaves the server stopped, which the next request depends on: the scripted server
    // stores no port while it is started.
    EXPECT_EQ(Run({{"method", "TARN.SetParam"}, {"key", "TarnServerManager.tcpenabled"}, {"data", "false"}}), "0");
    EXPECT_EQ(Run({{"method", "TARN.SetParam"}, {"key", "TarnServerManager.port"}, {"data", "9100"}}), "0");
    EXPECT_EQ(server_.params["TarnServerManager.port"], "9100");
}

TEST_F(ServiceTarnTest, SetParamPassesPortAndTimeoutToTheServer) {
    server_.started = true;
    // The code is 2001 because the server is started. The next check makes sure that the old port
    // survived the refusal.
    EXPECT_EQ(Run({{"method", "TARN.SetParam"}, {"key", "TarnServerManager.port"}, {"data", "9100"}}), "2001");
    EXPECT_EQ(server_.params["TarnServerManager.port"], "9000");
    server_.started = false;
    std::string result;
    EXPECT_EQ(
        Run({{"method", "TARN.SetParam"}, {"key", "TarnTcpServerConnectionSupervisor.receivetimeout"}, {"data", "250"}},
            &result),
        "0");
    EXPECT_EQ(result, "OK");
    EXPECT_EQ(server_.params["TarnTcpServerConnectionSupervisor.receivetimeout"], "250");
    // From here the server refuses values even though it is stopped, so a refusal of its own must
    // also surface as 2001.
    server_.acceptSet = false;
    EXPECT_EQ(Run({{"method", "TARN.SetParam"}, {"key", "TarnServerManager.port"}, {"data", "x"}}), "2001");
    // The version and the request language can be read but not set, and for setting they get the
    // same 2100 as a key that does not exist.
    for (const char* key :
         {"TarnService.version", "TarnService.requestlanguageversion", "TarnServerManager.maxqueued"}) {
        EXPECT_EQ(Run({{"method", "TARN.SetParam"}, {"key", key}, {"data", "1"}}), "2100") << key;
    }
}

TEST_F(ServiceTarnTest, InterpreterChecksMethodAndFieldsAndServer) {
    // A request without a method is answered like one with an unknown method. Method names are
    // case-sensitive, as the "tarn.GetParam" request below shows.
    EXPECT_EQ(Run({}), "-32601");
    EXPECT_EQ(Run({{"method", "TARN.Get"}, {"key", "TarnServerManager.port"}}), "-32601");
    EXPECT_EQ(Run({{"method", "tarn.GetParam"}, {"key", "TarnServerManager.port"}}), "-32601");
    // The method is valid in these three requests, so the missing field alone causes -32602.
    // Reading needs "key", setting needs both "key" and "data".
    EXPECT_EQ(Run({{"method", "TARN.GetParam"}}), "-32602");
    EXPECT_EQ(Run({{"method", "TARN.SetParam"}, {"key", "TarnServerManager.port"}}), "-32602");
    EXPECT_EQ(Run({{"method", "TARN.SetParam"}, {"data", "1"}}), "-32602");

    // Without a TCP server an unknown key is still "2100"; a known one is "-32603".
    ASSERT_TRUE(registry_->RemoveContext("tcp"));
    // The key is judged before the server is looked up, so a wrong key gives the same code with or
    // without a server.
    EXPECT_EQ(Run({{"method", "TARN.GetParam"}, {"key", "nope"}}), "2100");
    EXPECT_EQ(Run({{"method", "TARN.SetParam"}, {"key", "nope"}, {"data", "1"}}), "2100");
    EXPECT_EQ(Run({{"method", "TARN.GetParam"}, {"key", "TarnServerManager.port"}}), "-32603");
    EXPECT_EQ(Run({{"method", "TARN.SetParam"}, {"key", "TarnServerManager.port"}, {"data", "1"}}), "-32603");

    // No registry: the manager cannot be made.
    RpcFields request = {{"method", "TARN.GetParam"}, {"key", "TarnServerManager.port"}};
    // Built directly because Run always passes the fixture's registry. Construction stands outside
    // the EXPECT_THROW, so a null registry must be accepted here and raise only in Interpret.
    ServiceTarnInterpreter orphan(request, nullptr);
    RpcFields response;
    EXPECT_THROW(orphan.Interpret(response), Poco::ApplicationException);
}

TEST(CallerOriginTest, LoopbackAddressesAreLocal) {
    for (const char* address : {"127.0.0.1", "127.5.6.7", "::1", "::ffff:127.0.0.1"}) {
        EXPECT_TRUE(IsLoopbackAddress(Poco::Net::IPAddress(address))) << address;
    }
    for (const char* address : {"10.0.0.1", "0.0.0.0", "::", "::ffff:10.0.0.1", "fe80::1", "128.0.0.1"}) {
        EXPECT_FALSE(IsLoopbackAddress(Poco::Net::IPAddress(address))) << address;
    }
}

// The locality comes from the transport: a client cannot claim it through "params".
TEST_F(ServiceTarnTest, SupervisorHandsOnTheTransportsLocalityOnly) {
    server_.started = false;
    const std::string request =
        R"({"jsonrpc":"2.0","method":"TARN.SetParam","params":{"key":"TarnServerManager.tcpenabled","data":"true",)"
        R"("caller.local":"true"},"id":"7"})";
    // The remote round comes first: its refusal leaves the server stopped, so the local round
    // really has to start it. Both send the same bytes, including the "caller.local" claim, and
    // differ only in SetCallerLocal.
    for (bool local : {false, true}) {
        DataBufferManager buffer;
        buffer.Append(request.data(), request.size());
        ServiceJsonRpcRequestSupervisor supervisor(&buffer, registry_.get());
        supervisor.SetCallerLocal(local);
        std::string response;
        supervisor.ProcessRequest(response);
        if (local) {
            EXPECT_EQ(response, R"({"jsonrpc":"2.0","result":"OK","id":"7"})");
        } else {
            EXPECT_EQ(response,
                      R"({"jsonrpc":"2.0","error":{"code":2001,"message":"(E) Set parameter error"},"id":"7"})");
        }
    }
    // One Start over both rounds: the remote request never reached the server, and the local one
    // did.
    EXPECT_EQ(server_.starts, 1);
}

// An interpreter that raises, whatever it raises, is answered "-32603" with the request's id and no result; the
// next request on the same registry is served as usual.
TEST_F(ServiceTarnTest, SupervisorAnswersARaisingInterpreterWithInternalError) {
    const std::string request =
        R"({"jsonrpc":"2.0","method":"TARN.GetParam","params":{"key":"TarnServerManager.port"},"id":"r-9"})";
    const std::string internalError =
        R"({"jsonrpc":"2.0","error":{"code":-32603,"message":"(E) Internal error"},"id":"r-9"})";
    // The three types share only std::exception as a base, so handling just POCO's exceptions or
    // just std::runtime_error would not cover them all.
    const std::pair<const char*, std::function<void()>> failures[] = {
        {"POCO exception", [] { throw Poco::IOException("pipe broken"); }},
        {"standard exception", [] { throw std::runtime_error("no more room"); }},
        {"out of memory", [] { throw std::bad_alloc(); }},
    };
    for (const auto& failure : failures) {
        // The exception rises from the server's GetParam, so it passes through the manager and the
        // interpreter before the supervisor has to turn it into an answer.
        server_.getFailure = failure.second;
        DataBufferManager buffer;
        buffer.Append(request.data(), request.size());
        ServiceJsonRpcRequestSupervisor supervisor(&buffer, registry_.get());
        std::string response;
        EXPECT_NO_THROW(supervisor.ProcessRequest(response)) << failure.first;
        EXPECT_EQ(response, internalError) << failure.first;
    }
    // An empty std::function tests as false, so GetParam skips the hook and reads the map again.
    server_.getFailure = nullptr;
    DataBufferManager buffer;
    buffer.Append(request.data(), request.size());
    ServiceJsonRpcRequestSupervisor supervisor(&buffer, registry_.get());
    std::string response;
    supervisor.ProcessRequest(response);
    EXPECT_EQ(response, R"({"jsonrpc":"2.0","result":"9000","id":"r-9"})");
}

} // namespace
