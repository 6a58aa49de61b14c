/*
 * Maps a service name to a new interpreter that the caller owns. The match is exact: "ECHO" finds
 * one, "echo" gives null, which the request supervisor answers as method not found.
 */
#include "IServiceInterpreter.h"

#include "ServiceEchoInterpreter.h"

namespace Tarn {

namespace {
constexpr const char* kServiceEcho = "ECHO";
} // namespace

std::unique_ptr<IServiceInterpreter> IServiceInterpreter::Create(const std::string& service, const RpcFields& request,
                                                                 ITransversalContextProvider* registry) {
    if (service == kServiceEcho) {
        return std::make_unique<ServiceEchoInterpreter>(request, registry);
    }
    return nullptr;
}

} // namespace Tarn
