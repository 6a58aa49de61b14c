#pragma once
// The client of the second-generation framework service ("Kyvern Services Provider 2"): JSON-RPC 2.0 requests
// over its named pipe \\.\pipe\Tarn2Server00, one connection a request; the answer ends where its JSON text
// does (the service may keep the connection open) or with the connection.
// The service is not one of the suite's programs: where none serves the pipe, every call fails at once and
// the log names the reason.
//
// Results of call and callText: 0 with the result, -1 when the exchange failed or the answer has neither
// "error" nor "result", otherwise the service's error code.
//
// Thread-safe: each call has a connection of its own; the instance holds only its two fixed texts.
#include <Poco/JSON/Object.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kyvern {

class KyvService {
public:
    static constexpr int kDefaultTimeoutMs = 30000;
    static constexpr int kReadPiece = 2048;

    // A named parameter: its text, or its number, as the signature's letter for it says ("s" text).
    struct Param {
        Param(std::string n, std::string t) : name(std::move(n)), text(std::move(t)) {}
        Param(std::string n, const char* t) : name(std::move(n)), text(t) {}
        Param(std::string n, int32_t v) : name(std::move(n)), number(v) {}
        std::string name;
        std::string text;
        int32_t number = 0;
    };

    // An object result, or the text form of any other result.
    struct Result {
        Poco::JSON::Object::Ptr object;
        std::string text;
        bool isObject() const { return !object.isNull(); }
    };

    static KyvService& instance();
    virtual ~KyvService();

    int call(Result* result, const std::string& method, const std::string& signature, const std::vector<Param>& params,
             int timeout = kDefaultTimeoutMs);
    // As call, with a text result; an object result fails with -1.
    int callText(std::string* text, const std::string& method, const std::string& signature,
                 const std::vector<Param>& params, int timeout = kDefaultTimeoutMs);
    // One exchange: the request written, the answer read until it is one whole JSON object or the connection
    // ends, and parsed; the root must be an object. timeout (ms; below 1: 30000) bounds the whole exchange.
    bool sendRawRequest(const std::string& request, Poco::JSON::Object::Ptr* reply, int timeout);

    // The request text of a call: members "id" ("1"), "jsonrpc", "method", "params", compact.
    static std::string requestText(const std::string& method, const std::string& signature,
                                   const std::vector<Param>& params);

    const std::string& name() const { return name_; }
    const std::string& pipePath() const { return pipePath_; }

private:
    KyvService();

    const std::string name_ = "Kyvern Services Provider 2";
    const std::string pipePath_ = "\\\\.\\pipe\\Tarn2Server00";
};

} // namespace kyvern
