/*
 * Makes notification pipe clients, refusing an overlong pipe name before anything is allocated;
 * the non-throwing new turns a failed allocation into an empty pointer, so callers have a single
 * failure result to test.
 */
#include "FactoryServiceProviderNtfPipeClient.h"

#include "ServiceProviderNtfPipeClient.h"

#include <new>

std::unique_ptr<IServiceProviderNtfPipeClient>
FactoryServiceProviderNtfPipeClient::Build(ITransversalServicesProvider* host, IServiceProviderNtfPipeClientEvent* sink,
                                           const std::u16string& pipeName) {
    if (pipeName.size() > ServiceProviderNtfPipeClient::kMaxPipeNameUnits) {
        return nullptr;
    }
    return std::unique_ptr<IServiceProviderNtfPipeClient>(new (std::nothrow)
                                                              ServiceProviderNtfPipeClient(host, sink, pipeName));
}
