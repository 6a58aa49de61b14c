#pragma once
// The "CMD" service: raw printer commands and the printer's status through the centre service's broker.
// "-32601" for a method the service does not have.
#include "IServiceInterpreter.h"

namespace Tarn {

class ServiceCmdInterpreter : public IServiceInterpreter {
public:
    ServiceCmdInterpreter(const RpcFields& request, ITransversalContextProvider* registry);
    std::string Interpret(RpcFields& response) override;

private:
    const RpcFields& request_;
    ITransversalContextProvider* registry_;
};

} // namespace Tarn
