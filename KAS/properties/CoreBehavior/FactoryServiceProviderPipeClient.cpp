/*
 * Makes request pipe clients in the same two steps: the length check first, where a name of
 * exactly the limit still passes, then a non-throwing allocation whose failure also gives an empty
 * pointer.
 */
#include "FactoryServiceProviderPipeClient.h"

#include "ServiceProviderPipeClient.h"

#include <new>

std::unique_ptr<IServiceProviderPipeClient>
FactoryServiceProviderPipeClient::Build(ITransversalServicesProvider* host, IServiceProviderPipeClientEvent* sink,
                                        const std::u16string& pipeName) {
    if (pipeName.size() > ServiceProviderPipeClient::kMaxPipeNameUnits) {
        return nullptr;
    }
    return std::unique_ptr<IServiceProviderPipeClient>(new (std::nothrow)
                                                           ServiceProviderPipeClient(host, sink, pipeName));
}
