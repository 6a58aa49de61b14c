#pragma once
// The "SETTING" service: setting sessions over the settings library.
// "-32601" for a method the service does not have.
#include "IServiceInterpreter.h"

namespace Tarn {

class ServiceSettingInterpreter : public IServiceInterpreter {
public:
    ServiceSettingInterpreter(const RpcFields& request, ITransversalContextProvider* registry);
    std::string Interpret(RpcFields& response) override;

private:
    const RpcFields& request_;
    ITransversalContextProvider* registry_;
};

} // namespace Tarn
