#pragma once
// The "ADDON" service: launching add-on programs of the add-on folder.
// "-32601" for a method the service does not have.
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
