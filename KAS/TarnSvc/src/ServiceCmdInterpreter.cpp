/*
 * Gives kCodeMethodNotFound for whatever request it was constructed with, without consulting the
 * registry or filling the response.
 */
#include "ServiceCmdInterpreter.h"

namespace Tarn {

ServiceCmdInterpreter::ServiceCmdInterpreter(const RpcFields& request, ITransversalContextProvider* registry)
    : request_(request), registry_(registry) {}

std::string ServiceCmdInterpreter::Interpret(RpcFields&) {
    (void)registry_;
    (void)request_;
    return kCodeMethodNotFound;
}

} // namespace Tarn
