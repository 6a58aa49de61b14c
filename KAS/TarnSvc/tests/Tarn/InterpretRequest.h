#pragma once
// Runs one request through a service interpreter, as the dispatcher does, for the interpreter tests.
#include "RpcNames.h"

#include <string>

namespace Tarn {
class ITransversalContextProvider;
}

namespace tarntest {

// The interpreter's code for request; *result (when given) gets the "result" field of the response, "<none>"
// when the response has none.
template <typename Interpreter>
std::string InterpretRequest(const Tarn::RpcFields& request, Tarn::ITransversalContextProvider* registry,
                             std::string* result = nullptr) {
    Interpreter interpreter(request, registry);
    Tarn::RpcFields response;
    const std::string code = interpreter.Interpret(response);
    if (result != nullptr) {
        *result = response.count("result") != 0 ? response["result"] : "<none>";
    }
    return code;
}

} // namespace tarntest
