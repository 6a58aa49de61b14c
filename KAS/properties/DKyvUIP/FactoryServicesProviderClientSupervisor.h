#pragma once
// Makes the supervisor for a client's type code.
#include <cstdint>
#include <memory>

class ITransversalServicesProvider;
class IServicesProviderClientSupervisor;
class IServicesProviderClientSupervisorEvent;

class FactoryServicesProviderClientSupervisor {
public:
    static constexpr int32_t kRequestClient = 1;
    static constexpr int32_t kNotificationClient = 2;

    // A request supervisor for type 1, a notification supervisor for type 2, null for any other type or
    // when it cannot be allocated. Owned by the caller.
    static std::unique_ptr<IServicesProviderClientSupervisor>
    Build(ITransversalServicesProvider* host, int32_t clientType, IServicesProviderClientSupervisorEvent* sink);
};
