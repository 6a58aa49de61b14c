/*
 * Turns every request away with kCodeMethodNotFound, independent of its content and the registry,
 * and leaves response unchanged.
 */
#include "ServiceTarnInterpreter.h"

namespace Tarn {

ServiceTarnInterpreter::ServiceTarnInterpreter(const RpcFields& request, ITransversalContextProvider* registry)
    : request_(request), registry_(registry) {}

std::string ServiceTarnInterpreter::Interpret(RpcFields&) {
    (void)registry_;
    (void)request_;
    return kCodeMethodNotFound;
}

} // namespace Tarn
