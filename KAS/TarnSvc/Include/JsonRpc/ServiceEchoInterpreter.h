#pragma once
// The "ECHO" service: "ECHO.Echo" answers the text of its parameter "data" unchanged under "result".
// "-32601" for any other method of the service, "-32602" without "data".
#include "IServiceInterpreter.h"

namespace Tarn {

class ServiceEchoInterpreter : public IServiceInterpreter {
public:
    ServiceEchoInterpreter(const RpcFields& request, ITransversalContextProvider* registry);
    // Raises Poco::ApplicationException("Internal error") when the echo manager cannot be made ready.
    std::string Interpret(RpcFields& response) override;

private:
    const RpcFields& request_;
    ITransversalContextProvider* registry_;
};

} // namespace Tarn
