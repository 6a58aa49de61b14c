#pragma once
// The supervisor of a notification client (type 2): the subscription exchange. When its answer went out
// whole the instance stays connected for the provider's pushes; otherwise it is closed.
#include "GenericServicesProviderClientSupervisor.h"

class ServicesProviderStdPipeNotificationClientSupervisor : public GenericServicesProviderClientSupervisor {
public:
    ServicesProviderStdPipeNotificationClientSupervisor(ITransversalServicesProvider* host,
                                                        IServicesProviderClientSupervisorEvent* sink);
    ~ServicesProviderStdPipeNotificationClientSupervisor() override;

    void Run() override { ReceiveSendMsg(); }
    void ReceiveSendMsg();
};
