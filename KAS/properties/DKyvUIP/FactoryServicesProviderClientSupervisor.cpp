#include "FactoryServicesProviderClientSupervisor.h"

#include "ServicesProviderStdPipeClientSupervisor.h"
#include "ServicesProviderStdPipeNotificationClientSupervisor.h"

#include <new>

IServicesProviderClientSupervisor*
FactoryServicesProviderClientSupervisor::Build(ITransversalServicesProvider* host, int32_t clientType,
                                               IServicesProviderClientSupervisorEvent* sink) {
    switch (clientType) {
    case kRequestClient:
        return new (std::nothrow) ServicesProviderStdPipeClientSupervisor(host, sink);
    case kNotificationClient:
        return new (std::nothrow) ServicesProviderStdPipeNotificationClientSupervisor(host, sink);
    default:
        return nullptr;
    }
}
