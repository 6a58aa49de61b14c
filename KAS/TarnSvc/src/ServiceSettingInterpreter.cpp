/*
 * Rejects every request with kCodeMethodNotFound, whatever its fields hold, and adds nothing to
 * the response.
 */
#include "ServiceSettingInterpreter.h"

namespace Tarn {

ServiceSettingInterpreter::ServiceSettingInterpreter(const RpcFields& request, ITransversalContextProvider* registry)
    : request_(request), registry_(registry) {}

std::string ServiceSettingInterpreter::Interpret(RpcFields&) {
    (void)registry_;
    (void)request_;
    return kCodeMethodNotFound;
}

} // namespace Tarn
