#pragma once
// The "SUPERVISION" service: "SUPERVISION.List" ("device" = the device type's driver name, optional "level"
// "0", "1" or "2"), "SUPERVISION.GetState", "SUPERVISION.GetEvent", "SUPERVISION.SetEvent" ("action" =
// EVENT_NAME:OK|CANCEL|RETRY), "SUPERVISION.AddDevice" and "SUPERVISION.RemoveDevice" ("device" = the printer
// name), answered by the supervision manager of the context registry.
// "-32601" for a method the service does not have, "-32602" for a missing or malformed parameter.
#include "IServiceInterpreter.h"

namespace Tarn {

class ServiceSupervisionInterpreter : public IServiceInterpreter {
public:
    ServiceSupervisionInterpreter(const RpcFields& request, ITransversalContextProvider* registry);
    // Raises Poco::ApplicationException("Internal error") when no supervision manager is registered.
    std::string Interpret(RpcFields& response) override;

private:
    const RpcFields& request_;
    ITransversalContextProvider* registry_;
};

} // namespace Tarn
