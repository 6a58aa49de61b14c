#pragma once
// The "SUPERVISION" service: the printer list, each printer's state and events, and its button presses.
// "-32601" for a method the service does not have.
#include "IServiceInterpreter.h"

namespace Tarn {

class ServiceSupervisionInterpreter : public IServiceInterpreter {
public:
    ServiceSupervisionInterpreter(const RpcFields& request, ITransversalContextProvider* registry);
    std::string Interpret(RpcFields& response) override;

private:
    const RpcFields& request_;
    ITransversalContextProvider* registry_;
};

} // namespace Tarn
