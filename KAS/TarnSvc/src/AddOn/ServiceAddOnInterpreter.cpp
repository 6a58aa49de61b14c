/*
 * Answers the request that runs an add-on program. Interpret makes its checks in a fixed order,
 * and the first that fails decides the code: method name, both parameters, the enabling setting,
 * then a caller on this machine. After them it builds a ServiceAddOnManager from the running
 * application's settings and has it launch the program. The code is the return value; response
 * gets only the result or the error detail.
 */
#include "ServiceAddOnInterpreter.h"

#include "DeviceLookup.h"
#include "CallerOrigin.h"
#include "../../Include/PrintLog.h"
#include "ServiceAddOnManager.h"
#include "TarnKeys.h"

#include <Poco/Exception.h>
#include <Poco/Util/Application.h>

namespace Tarn {

namespace {

constexpr const char* kMethodLaunch = "ADDON.Launch";
constexpr const char* kFieldCommand = "command";
constexpr const char* kFieldData = "data";
constexpr const char* kCodeServiceNotFound = "-32000";
constexpr const char* kCodeLaunchError = "1800";

// An absent field gives null, an empty one a pointer to an empty string. An empty command
// therefore passes the parameter check and is refused later by the manager's name check.
const std::string* Field(const RpcFields& fields, const char* name) {
    auto found = fields.find(name);
    return found == fields.end() ? nullptr : &found->second;
}

// A value of the running application's configuration ("" when absent).
std::string Setting(const std::string& key) {
    return Poco::Util::Application::instance().config().getString(key, "");
}

} // namespace

ServiceAddOnInterpreter::ServiceAddOnInterpreter(const RpcFields& request, ITransversalContextProvider* registry)
    : request_(request), registry_(registry) {}

std::string ServiceAddOnInterpreter::Interpret(RpcFields& response) {
    (void)registry_;
    std::string code = kCodeMethodNotFound;
    PrintLog(kLogInformation, u"[ThreadID: %d] [ServiceAddOnInterpreter] [AddOn service request]", CurrentThreadId());
    const std::string* method = Field(request_, kRpcMethod);
    if (method == nullptr || *method != kMethodLaunch) {
        return code;
    }
    PrintLog(kLogInformation, u"[ThreadID: %d] [ServiceAddOnInterpreter] [AddOn service request] [Launch]",
             CurrentThreadId());
    code = kCodeInvalidParams;
    const std::string* command = Field(request_, kFieldCommand);
    const std::string* data = Field(request_, kFieldData);
    if (command == nullptr || data == nullptr) {
        // With both fields missing, the detail names command alone.
        response[kRpcErrorDetail] = MissingParameter(command == nullptr ? kFieldCommand : kFieldData);
        return code;
    }
    if (Setting(kKeyAddOnEnabled) != kTrue) {
        return kCodeServiceNotFound;
    }
    // Starting programs on this machine is for callers on this machine.
    if (!IsCallerLocal(request_)) {
        PrintLog(
            kLogError,
            u"[ThreadID: %d] [ServiceAddOnInterpreter] [AddOn service request] [Launch] [refused to a remote caller]",
            CurrentThreadId());
        return kCodeLaunchError;
    }
    // Names and values pair up by position. The application folder is read under one key and
    // handed over under kKeyAddOnAppDir, the one the manager looks up.
    const ConfigList names = {kKeyAddOnDir, kKeyAddOnIsRelativeDir, kKeyAddOnAppDir};
    const ConfigList values = {Setting(kKeyAddOnDir), Setting(kKeyAddOnIsRelativeDir), Setting(kKeyApplicationDir)};
    std::unique_ptr<IServiceAddOnManager> manager = ServiceAddOnManager::Create(names, values);
    if (!manager || !manager->Initialize()) {
        throw Poco::ApplicationException(kInternalErrorText);
    }
    std::string exitCode;
    code = manager->Launch(*command, *data, exitCode);
    // Success means that the program ran to its end, whatever it returned: exit code 3 gives
    // success with the result "3".
    if (code == kCodeSuccess) {
        response[kRpcResult] = exitCode;
    }
    return code;
}

} // namespace Tarn
