#pragma once
// The "ADDON" service: "ADDON.Launch" ("command", "data") runs a program of the add-on folder and answers its
// exit code (see ServiceAddOnManager). It works only when the service configuration's
// "ServiceAddOnManager.enabled" is exactly "true" ("-32000" otherwise), and only for callers on this machine
// ("1800" for others). The folder comes from the configuration of the running service application
// ("ServiceAddOnManager.addondir", ".isrelativeaddondir" and the property "application.dir"), read at each
// request; without an application object, or with an empty folder, the request raises "Internal error".
// "-32601" for another method, "-32602" without "command" or "data".
#include "IServiceInterpreter.h"

namespace Tarn {

class ServiceAddOnInterpreter : public IServiceInterpreter {
public:
    ServiceAddOnInterpreter(const RpcFields& request, ITransversalContextProvider* registry);
    std::string Interpret(RpcFields& response) override;

private:
    const RpcFields& request_;
    ITransversalContextProvider* registry_;
};

} // namespace Tarn
