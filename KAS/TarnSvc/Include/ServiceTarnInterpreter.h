#pragma once
// The "TARN" service: the service's own parameters.
// "-32601" for a method the service does not have.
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
