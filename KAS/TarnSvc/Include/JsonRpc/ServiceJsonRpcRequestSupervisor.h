#pragma once
// The JSON-RPC 2.0 framer and dispatcher of one request: decides when the bytes received form a whole request,
// parses it into request fields, runs the interpreter that the method's service name selects and builds the
// response text. A transport session creates one per request over the request's buffer and the service's
// registry (neither owned; both outlive it) and calls it from its own thread.
#include "IServiceRpcRequestSupervisor.h"
#include "RpcNames.h"

#include <cstddef>
#include <string>

namespace Tarn {

class IDataBufferManager;
class ITransversalContextProvider;

class ServiceJsonRpcRequestSupervisor : public IServiceRpcRequestSupervisor {
public:
    static constexpr int kResponseResult = 1;
    static constexpr int kResponseError = 2;

    ServiceJsonRpcRequestSupervisor(IDataBufferManager* buffer, ITransversalContextProvider* registry);

    bool IsRequestTypeValid() override;
    bool IsRequestComplete() override;
    void ProcessRequest(std::string& response) override;
    // Whether the client of this request is on this machine (false until set). ProcessRequest hands it to the
    // interpreter in the request field "caller.local" (see CallerOrigin.h), replacing any "params" member.
    void SetCallerLocal(bool local) { callerLocal_ = local; }

    // Parses text into fields: "0", "-32600" or "-32700". On "0" the fields hold "method", "id" and every string
    // member of "params" under its own name (null members skipped); otherwise they are empty.
    // A request of the common form (one object whose members are strings of printable ASCII, and "params" an
    // object of such strings) is read by a scan of its own, any other by the JSON library: the same outcome.
    static std::string DeserializeRpcRequest(const std::string& text, RpcFields& fields);
    // The same, always read by the JSON library.
    static std::string DeserializeRpcRequestByLibrary(const std::string& text, RpcFields& fields);
    // The text of "method" before its first "."; empty without a method.
    static std::string GetServiceName(const RpcFields& fields);
    // Type 1: {"jsonrpc":"2.0", <fields but "id" as strings, in key order>, "id":"<id>"}.
    // Type 2: {"jsonrpc":"2.0","error":{"code":<number>,"message":"..."},"id":<null or "<id>">}.
    // Compact text without whitespace; any other type gives "".
    static std::string BuildRpcResponse(int type, const RpcFields& fields, bool nullId);
    // The error response of a code with id null, for transports that refuse a request before parsing it.
    static std::string BuildErrorResponse(const std::string& code);
    // An error response of code and message under the id of the response the last ProcessRequest gave (null
    // when that one had it null), for a transport that cannot carry that response.
    std::string BuildErrorForAnswered(const std::string& code, const std::string& message) const;

private:
    // The "-32603" answer to a request whose interpreter raised, with the request's id.
    static std::string BuildInternalError(const RpcFields& request);

    IDataBufferManager* buffer_;
    ITransversalContextProvider* registry_;
    bool callerLocal_ = false;
    // The id of the last response ProcessRequest gave.
    std::string answeredId_;
    bool answeredIdNull_ = true;

    // Where the scans stopped: the buffer only grows, so each call looks at the new bytes only.
    size_t typeScan_ = 0;
    size_t completeScan_ = 0;
    bool opened_ = false;
    bool complete_ = false;
    bool inString_ = false;
    bool skipNext_ = false;
    char opener_ = 0;
    char closer_ = 0;
    size_t depth_ = 0;
};

} // namespace Tarn
