/*
 * Turns a supervision RPC request into a call on the supervision manager and its outcome into
 * response fields. Interpret finds the method in kMethods, checks the parameters that method
 * needs, and only then fetches the manager from the registry. The returned string is the result
 * code; the response receives the output on success, or an error detail in the cases where one can
 * be given. A missing manager is raised as an exception, not returned as a code.
 */
#include "ServiceSupervisionInterpreter.h"

#include "DeviceLookup.h"

#include "IServiceSupervisionManager.h"
#include "ITransversalContextProvider.h"
#include "../../Include/PrintLog.h"
#include "TarnKeys.h"

#include <Poco/Exception.h>
#include <Poco/RegularExpression.h>

#include <vector>

namespace Tarn {

namespace {

constexpr const char* kParamDevice = "device";
constexpr const char* kParamLevel = "level";
constexpr const char* kParamAction = "action";
constexpr const char* kDefaultLevel = "0";
// An event name of upper-case letters, digits and underscores, a colon, and a button name.
constexpr const char* kActionPattern = "^([A-Z0-9_]+):(CANCEL|OK|RETRY{1})$";

enum class Method { List, AddDevice, RemoveDevice, GetState, GetEvent, SetEvent };

// Ties an RPC method name to its log text and to the value that Interpret switches on. A new
// method needs a row in kMethods and a case in that switch.
struct MethodEntry {
    const char* name;
    const char16_t* logName;
    Method method;
};

constexpr MethodEntry kMethods[] = {
    {"SUPERVISION.List", u"List", Method::List},
    {"SUPERVISION.AddDevice", u"AddDevice", Method::AddDevice},
    {"SUPERVISION.RemoveDevice", u"RemoveDevice", Method::RemoveDevice},
    {"SUPERVISION.GetState", u"GetState", Method::GetState},
    {"SUPERVISION.GetEvent", u"GetEvent", Method::GetEvent},
    {"SUPERVISION.SetEvent", u"SetEvent", Method::SetEvent},
};

} // namespace

ServiceSupervisionInterpreter::ServiceSupervisionInterpreter(const RpcFields& request,
                                                             ITransversalContextProvider* registry)
    : request_(request), registry_(registry) {}

std::string ServiceSupervisionInterpreter::Interpret(RpcFields& response) {
    PrintLog(kLogInformation, u"[ThreadID: %d] [ServiceSupervisionInterpreter] [Supervision service request]",
             CurrentThreadId());
    auto method = request_.find(kRpcMethod);
    if (method == request_.end()) {
        return kCodeMethodNotFound;
    }
    const MethodEntry* entry = nullptr;
    for (const MethodEntry& candidate : kMethods) {
        if (method->second == candidate.name) {
            entry = &candidate;
        }
    }
    if (entry == nullptr) {
        return kCodeMethodNotFound;
    }
    PrintLog(kLogInformation, u"[ThreadID: %d] [ServiceSupervisionInterpreter] [Supervision service request] [%s]",
             CurrentThreadId(), entry->logName);
    // Required by every method. List passes it on as a device type, the others as a printer name.
    auto device = request_.find(kParamDevice);
    if (device == request_.end()) {
        response[kRpcErrorDetail] = MissingParameter(kParamDevice);
        return kCodeInvalidParams;
    }
    // An absent level means "0". The value itself is checked by the manager's List, not here.
    std::string level = kDefaultLevel;
    std::string eventName;
    std::string actionName;
    if (entry->method == Method::List) {
        auto found = request_.find(kParamLevel);
        if (found != request_.end()) {
            level = found->second;
        }
    } else if (entry->method == Method::SetEvent) {
        auto action = request_.find(kParamAction);
        if (action == request_.end()) {
            response[kRpcErrorDetail] = MissingParameter(kParamAction);
            return kCodeInvalidParams;
        }
        std::vector<std::string> groups;
        Poco::RegularExpression pattern(kActionPattern);
        // A match yields the whole text and two groups, hence 3. "ERR_COVER_OPEN:RETRY" gives
        // groups[1] "ERR_COVER_OPEN" and groups[2] "RETRY"; lower-case text or another button name
        // is refused.
        if (pattern.split(action->second, groups) != 3 || groups.size() != 3) {
            response[kRpcErrorDetail] =
                InvalidParameter(kParamAction, action->second, "it takes EVENT:OK, EVENT:RETRY or EVENT:CANCEL");
            return kCodeInvalidParams;
        }
        eventName = groups[1];
        actionName = groups[2];
    }
    // static_cast makes no check at run time, so whatever is registered under kContextSupervision
    // must be an IServiceSupervisionManager.
    auto* manager = registry_ != nullptr
                        ? static_cast<IServiceSupervisionManager*>(registry_->GetContext(kContextSupervision))
                        : nullptr;
    if (manager == nullptr) {
        // Callers must be ready to catch this, since no result code is returned.
        throw Poco::ApplicationException(kInternalErrorText);
    }
    std::string output;
    std::string code;
    switch (entry->method) {
    case Method::List:
        code = manager->List(level, device->second, output);
        break;
    case Method::GetState:
        code = manager->GetState(device->second, output);
        break;
    case Method::GetEvent:
        code = manager->GetEvent(device->second, output);
        break;
    case Method::SetEvent:
        code = manager->SetDeviceEvent(eventName, actionName, device->second, output);
        break;
    case Method::AddDevice:
        code = manager->AddDevice(device->second, output);
        break;
    case Method::RemoveDevice:
        code = manager->RemoveDevice(device->second, output);
        break;
    }
    if (code == kCodeSuccess) {
        response[kRpcResult] = output;
    } else if (code == kCodeDeviceNotFound) {
        std::string unknown;
        // DeviceKnown separates a printer that exists but is not supervised by the service from
        // one that is not known, for which the text it put in unknown is used.
        response[kRpcErrorDetail] = DeviceKnown(device->second, &unknown)
                                        ? "the centre service supervises no printer \"" + device->second + "\""
                                        : unknown;
    } else if (code == kCodeInvalidParams && entry->method == Method::List) {
        // List returns this code only for a bad level, so the detail can name that parameter.
        // Other codes go back without a detail.
        response[kRpcErrorDetail] = InvalidParameter(kParamLevel, level, "it takes \"0\", \"1\" or \"2\"");
    }
    return code;
}

} // namespace Tarn
