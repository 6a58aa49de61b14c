/*
 * Returns kCodeMethodNotFound from each Interpret call, with the response left alone and the
 * request and registry not consulted.
 */
#include "ServiceSupervisionInterpreter.h"

namespace Tarn {

ServiceSupervisionInterpreter::ServiceSupervisionInterpreter(const RpcFields& request, ITransversalContextProvider* registry)
    : request_(request), registry_(registry) {}

std::string ServiceSupervisionInterpreter::Interpret(RpcFields&) {
    (void)registry_;
    (void)request_;
    return kCodeMethodNotFound;
}

} // namespace Tarn
