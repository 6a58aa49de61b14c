#pragma once
// A TarnSvc started in console mode for one test: its own program folder and configuration, a pipe name and a
// free TCP port of its own, clients for both transports, and the fields of a JSON-RPC answer. Stopped (SIGTERM,
// then killed) when the object goes. Create the test's kyvtest::TempMachineRoot first.
#include "TarnSvcTestSupport.h"

#include "ChildProcess.h"
#include "TestPorts.h"

#include <Poco/Dynamic/Var.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>

#include <csignal>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace tarntest {

// What an answer says: the result text, or the error code and message.
struct RpcAnswer {
    bool parsed = false;
    bool hasResult = false;
    std::string result;
    int code = 0;
    std::string message;
    std::string id;
};

inline RpcAnswer ParseAnswer(const std::string& text) {
    RpcAnswer answer;
    try {
        Poco::JSON::Parser parser;
        Poco::JSON::Object::Ptr object = parser.parse(text).extract<Poco::JSON::Object::Ptr>();
        answer.parsed = true;
        if (object->has("result")) {
            answer.hasResult = true;
            answer.result = object->getValue<std::string>("result");
        }
        if (object->has("error")) {
            Poco::JSON::Object::Ptr error = object->getObject("error");
            answer.code = error->getValue<int>("code");
            answer.message = error->getValue<std::string>("message");
        }
        if (object->has("id") && !object->get("id").isEmpty()) {
            answer.id = object->getValue<std::string>("id");
        }
    } catch (const Poco::Exception&) {
        answer.parsed = false;
    }
    return answer;
}

// A request with string params (names and values JSON-escaped).
inline std::string RpcRequest(const std::string& method, const std::map<std::string, std::string>& params,
                              const std::string& id = "1") {
    Poco::JSON::Object request(Poco::JSON_PRESERVE_KEY_ORDER);
    request.set("jsonrpc", std::string("2.0"));
    request.set("method", method);
    Poco::JSON::Object::Ptr members = new Poco::JSON::Object();
    for (const auto& param : params) {
        members->set(param.first, param.second);
    }
    request.set("params", members);
    request.set("id", id);
    std::ostringstream out;
    request.stringify(out, 0);
    return out.str();
}

using TarnSettings = std::map<std::string, std::string>;

class RunningTarnSvc {
public:
    explicit RunningTarnSvc(TarnSettings settings = {})
        : port_(kyvtest::ReserveLoopbackPorts()),
          pipeName_("TarnTest" + std::to_string(::getpid()) + "_" + std::to_string(port_)) {
        settings.emplace("TarnServerManager.serveraddress", pipeName_);
        settings.emplace("TarnServerManager.port", std::to_string(port_));
        settings.emplace("TarnServerManager.enabletcpatstart", "true");
        folder_ = std::make_unique<ProgramFolder>(settings);
        process_ = std::make_unique<kyvtest::ChildProcess>(folder_->Program(), std::vector<std::string>{"/consoleMode"},
                                                           folder_->Environment());
    }
    ~RunningTarnSvc() { Stop(); }
    RunningTarnSvc(const RunningTarnSvc&) = delete;
    RunningTarnSvc& operator=(const RunningTarnSvc&) = delete;

    int Port() const { return port_; }
    std::string PipeName() const { return "\\\\.\\pipe\\" + pipeName_; }
    // The program folder ("application.dir" of the service without its final "/").
    const std::string& Folder() const { return folder_->Path(); }
    kyvtest::ChildProcess& Process() { return *process_; }

    // Opens the pipe client (waits for the service to come up); false when it does not.
    bool Connect(int timeoutMs = 10000) { return pipe_.Open(PipeName(), timeoutMs); }
    // One request over the pipe.
    RpcAnswer Call(const std::string& method, const std::map<std::string, std::string>& params) {
        return ParseAnswer(pipe_.Call(RpcRequest(method, params)));
    }

    // Stops the service; its exit code, -1 when it did not end in time.
    int Stop() {
        if (process_->Running()) {
            process_->Kill(SIGTERM);
        }
        int code = -1;
        return process_->Wait(10000, &code) ? code : -1;
    }

private:
    int port_;
    std::string pipeName_;
    std::unique_ptr<ProgramFolder> folder_;
    std::unique_ptr<kyvtest::ChildProcess> process_;
    PipeRpcClient pipe_;
};

} // namespace tarntest
