#pragma once
// Member names and fixed texts of the JSON-RPC requests and responses.
#include <map>
#include <string>

namespace Tarn {

// Request fields and response fields: text to text, ordered by key (byte-wise ascending).
using RpcFields = std::map<std::string, std::string>;

constexpr const char* kRpcJsonRpc = "jsonrpc";
constexpr const char* kRpcMethod = "method";
constexpr const char* kRpcParams = "params";
constexpr const char* kRpcId = "id";
constexpr const char* kRpcResult = "result";
constexpr const char* kRpcError = "error";
constexpr const char* kRpcCode = "code";
constexpr const char* kRpcMessage = "message";
constexpr const char* kRpcVersion = "2.0";
constexpr const char* kRpcMethodSeparator = ".";
// A response field an interpreter may set beside a code other than "0": what of the request the code refers
// to. The error's message is then the table's text, ": " and this detail ("(E) Invalid params: "device" is
// missing"). Never sent as a field of its own.
constexpr const char* kRpcErrorDetail = "error detail";

// Result codes of the dispatcher.
constexpr const char* kCodeSuccess = "0";
constexpr const char* kCodeParseError = "-32700";
constexpr const char* kCodeInvalidRequest = "-32600";
constexpr const char* kCodeMethodNotFound = "-32601";
constexpr const char* kCodeInvalidParams = "-32602";
constexpr const char* kCodeInternalError = "-32603";

// The message of the application exception that managers' failures raise (answered with kCodeInternalError).
constexpr const char* kInternalErrorText = "Internal error";

} // namespace Tarn
