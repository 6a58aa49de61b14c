/*
 * Replies kCodeMethodNotFound to every call of Interpret, reading neither request nor registry and
 * writing no response field.
 */
#include "ServicePrintInterpreter.h"

namespace Tarn {

ServicePrintInterpreter::ServicePrintInterpreter(const RpcFields& request, ITransversalContextProvider* registry)
    : request_(request), registry_(registry) {}

std::string ServicePrintInterpreter::Interpret(RpcFields&) {
    (void)registry_;
    (void)request_;
    return kCodeMethodNotFound;
}

} // namespace Tarn
