/*
 * Turns one request into a read or a change of a TARN parameter and fills in the response fields.
 * Interpret picks the method, checks that its parameters are present and hands them to a manager
 * made for that one call. The status code is the return value; the response gets a result text on
 * success, or an error detail when a parameter is missing.
 */
#include "ServiceTarnInterpreter.h"

#include "DeviceLookup.h"
#include "CallerOrigin.h"
#include "../../Include/PrintLog.h"
#include "ServiceTarnManager.h"

#include <Poco/Exception.h>

namespace Tarn {

namespace {

constexpr const char* kMethodGetParam = "TARN.GetParam";
constexpr const char* kMethodSetParam = "TARN.SetParam";
constexpr const char* kFieldKey = "key";
constexpr const char* kFieldData = "data";

// The pointer leads into the map itself, so it holds as long as that entry stays. Null tells an
// absent field from one that is present but empty.
const std::string* Field(const RpcFields& fields, const char* name) {
    auto found = fields.find(name);
    return found == fields.end() ? nullptr : &found->second;
}

// Create yields null when memory runs out, and Initialize fails on a null registry. Both end in
// the same exception, so a caller that gets a result can use it without a test.
std::unique_ptr<IServiceTarnManager> MakeManager(ITransversalContextProvider* registry) {
    std::unique_ptr<IServiceTarnManager> manager = ServiceTarnManager::Create(registry);
    if (!manager || !manager->Initialize()) {
        throw Poco::ApplicationException(kInternalErrorText);
    }
    return manager;
}

} // namespace

ServiceTarnInterpreter::ServiceTarnInterpreter(const RpcFields& request, ITransversalContextProvider* registry)
    : request_(request), registry_(registry) {}

std::string ServiceTarnInterpreter::Interpret(RpcFields& response) {
    std::string code = kCodeMethodNotFound;
    PrintLog(kLogInformation, u"[ThreadID: %d] [ServiceTarnInterpreter] [TARN service request]", CurrentThreadId());
    const std::string* method = Field(request_, kRpcMethod);
    if (method == nullptr) {
        return code;
    }
    const std::string* key = Field(request_, kFieldKey);
    std::string value;
    if (*method == kMethodGetParam) {
        PrintLog(kLogInformation, u"[ThreadID: %d] [ServiceTarnInterpreter] [TARN service request] [GetParam]",
                 CurrentThreadId());
        // Set before the check, so the early return below already carries the right code.
        code = kCodeInvalidParams;
        if (key == nullptr) {
            response[kRpcErrorDetail] = MissingParameter(kFieldKey);
            return code;
        }
        PrintLog(kLogInformation, u"[ThreadID: %d] [ServiceTarnInterpreter] [TARN service request] [GetParam] [%S]",
                 CurrentThreadId(), *key);
        code = MakeManager(registry_)->GetParam(*key, value);
    } else if (*method == kMethodSetParam) {
        PrintLog(kLogInformation, u"[ThreadID: %d] [ServiceTarnInterpreter] [TARN service request] [SetParam]",
                 CurrentThreadId());
        code = kCodeInvalidParams;
        const std::string* data = Field(request_, kFieldData);
        if (key == nullptr || data == nullptr) {
            // With both fields absent the detail names the key, because it is tested first.
            response[kRpcErrorDetail] = MissingParameter(key == nullptr ? kFieldKey : kFieldData);
            return code;
        }
        PrintLog(kLogInformation,
                 u"[ThreadID: %d] [ServiceTarnInterpreter] [TARN service request] [SetParam] [%S = %S]",
                 CurrentThreadId(), *key, *data);
        code = MakeManager(registry_)->SetParam(*key, *data, IsCallerLocal(request_), value);
    } else {
        return code;
    }
    // SetParam may fill value even when it fails, so the text is passed on only together with the
    // success code.
    if (code == kCodeSuccess) {
        response[kRpcResult] = value;
    }
    return code;
}

} // namespace Tarn
