#pragma once
// The supervisor of a request client (type 1): one request and its answer, then the instance is closed.
#include "GenericServicesProviderClientSupervisor.h"

class ServicesProviderStdPipeClientSupervisor : public GenericServicesProviderClientSupervisor {
public:
    ServicesProviderStdPipeClientSupervisor(ITransversalServicesProvider* host,
                                            IServicesProviderClientSupervisorEvent* sink);
    ~ServicesProviderStdPipeClientSupervisor() override;

    void Run() override { ReceiveSendMsg(); }
    void ReceiveSendMsg();
};
