/*
 * Turns a client's numeric type code into the supervisor that will serve that client, handing it
 * the host and the sink. Nothing is exchanged yet: the caller keeps the result and calls Supervise
 * on it with the client's listener.
 */
#include "FactoryServicesProviderClientSupervisor.h"

#include "ServicesProviderStdPipeClientSupervisor.h"
#include "ServicesProviderStdPipeNotificationClientSupervisor.h"

#include <new>

std::unique_ptr<IServicesProviderClientSupervisor>
FactoryServicesProviderClientSupervisor::Build(ITransversalServicesProvider* host, int32_t clientType,
                                               IServicesProviderClientSupervisorEvent* sink) {
    switch (clientType) {
    case kRequestClient:
        // A failed nothrow allocation gives null, as an unknown type does, so the caller sees one
        // kind of failure.
        return std::unique_ptr<IServicesProviderClientSupervisor>(
            new (std::nothrow) ServicesProviderStdPipeClientSupervisor(host, sink));
    case kNotificationClient:
        return std::unique_ptr<IServicesProviderClientSupervisor>(
            new (std::nothrow) ServicesProviderStdPipeNotificationClientSupervisor(host, sink));
    default:
        return nullptr;
    }
}
