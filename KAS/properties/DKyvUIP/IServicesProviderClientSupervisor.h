#pragma once
// The worker that serves one connected client of the services pipe: it receives one framed message,
// hands it to its owner and sends the answer back.
class IServicesProviderListener;

class IServicesProviderClientSupervisor {
public:
    // Starts the exchange on the supervisor's thread (state 0 only); true when the thread started.
    virtual bool Supervise(IServicesProviderListener* listener) = 0;
    // Waits until the supervisor's thread has ended.
    virtual ~IServicesProviderClientSupervisor() = default;
};
