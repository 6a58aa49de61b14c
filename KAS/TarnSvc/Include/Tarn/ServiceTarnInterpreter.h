#pragma once
// The "TARN" service: "TARN.GetParam" ("key") and "TARN.SetParam" ("key", "data") over a parameter manager
// made for the request (see ServiceTarnManager). "-32601" for another method, "-32602" for a missing field; a
// manager that cannot be made raises "Internal error" (answered "-32603").
#include "IServiceInterpreter.h"

namespace Tarn {

class ServiceTarnInterpreter : public IServiceInterpreter {
public:
    ServiceTarnInterpreter(const RpcFields& request, ITransversalContextProvider* registry);
    std::string Interpret(RpcFields& response) override;

private:
    const RpcFields& request_;
    ITransversalContextProvider* registry_;
};

} // namespace Tarn
