/*
 * Answers each request with kCodeMethodNotFound; neither the request nor the registry affects
 * that, and response stays untouched.
 */
#include "ServiceAddOnInterpreter.h"

namespace Tarn {

ServiceAddOnInterpreter::ServiceAddOnInterpreter(const RpcFields& request, ITransversalContextProvider* registry)
    : request_(request), registry_(registry) {}

std::string ServiceAddOnInterpreter::Interpret(RpcFields&) {
    (void)registry_;
    (void)request_;
    return kCodeMethodNotFound;
}

} // namespace Tarn
