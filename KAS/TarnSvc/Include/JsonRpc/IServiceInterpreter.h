#pragma once
// A service interpreter: carries out the methods of one service ("ECHO", "CMD", ...) for one request.
#include "RpcNames.h"

#include <memory>
#include <string>

namespace Tarn {

class ITransversalContextProvider;

class IServiceInterpreter {
public:
    virtual ~IServiceInterpreter() = default;
    // Runs the request: reads its parameters from the request fields by name ("method" holds the full method
    // name), returns "0" with its output under "result" in response, or a code of the error table. May raise a
    // Poco::Exception, which the dispatcher answers with "-32603".
    virtual std::string Interpret(RpcFields& response) = 0;

    // The interpreter of a service name (compared exactly, case included), or null for a name without one.
    // The request fields and the registry must outlive the interpreter; the caller owns it.
    static std::unique_ptr<IServiceInterpreter> Create(const std::string& service, const RpcFields& request,
                                                       ITransversalContextProvider* registry);
};

} // namespace Tarn
