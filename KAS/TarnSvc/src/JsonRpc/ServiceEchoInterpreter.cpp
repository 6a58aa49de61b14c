/*
 * Answers the echo service's one method by passing its "data" text through a manager into the
 * result field. The returned code starts at method not found and changes as the checks pass, so
 * each early return carries the code for the step that failed.
 */
#include "ServiceEchoInterpreter.h"

#include "DeviceLookup.h"
#include "../../Include/PrintLog.h"
#include "ServiceEchoManager.h"

#include <Poco/Exception.h>

#include <memory>
#include <new>
#include <utility>

namespace Tarn {

namespace {
constexpr const char* kMethodEcho = "ECHO.Echo";
constexpr const char* kParamData = "data";
} // namespace

ServiceEchoInterpreter::ServiceEchoInterpreter(const RpcFields& request, ITransversalContextProvider* registry)
    : request_(request), registry_(registry) {}

std::string ServiceEchoInterpreter::Interpret(RpcFields& response) {
    std::string code = kCodeMethodNotFound;
    PrintLog(kLogInformation, u"[ThreadID: %d] [ServiceEchoInterpreter] [Echo service request]", CurrentThreadId());
    auto method = request_.find(kRpcMethod);
    if (method == request_.end() || method->second != kMethodEcho) {
        return code;
    }
    PrintLog(kLogInformation, u"[ThreadID: %d] [ServiceEchoInterpreter] [Echo service request] [Echo]",
             CurrentThreadId());
    code = kCodeInvalidParams;
    auto data = request_.find(kParamData);
    if (data == request_.end()) {
        // The supervisor appends this detail to the error message after a colon.
        response[kRpcErrorDetail] = MissingParameter(kParamData);
        return code;
    }
    std::unique_ptr<IServiceEchoManager> manager(new (std::nothrow) ServiceEchoManager());
    if (!manager || !manager->Initialize()) {
        // Failure to set up the manager is thrown, not returned; the supervisor catches it and
        // answers with an internal error under the request's id.
        throw Poco::ApplicationException(kInternalErrorText);
    }
    std::string copy;
    code = manager->Echo(data->second, copy);
    if (code == kCodeSuccess) {
        // The result is set only on success; data may be empty, since only its absence is refused.
        response[kRpcResult] = std::move(copy);
    }
    return code;
}

} // namespace Tarn
