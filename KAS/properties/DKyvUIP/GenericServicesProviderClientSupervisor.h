#pragma once
// The base of the services pipe's client supervisors: one thread per connected client that receives one
// framed message, hands it to the owner (OnServiceRequestDispatching) and sends the answer back. The
// exchange is the derived class's thread body; this class holds the listener, the owner and the thread.
#include "../Shared/GenericThreadManager.h"
#include "IServicesProviderClientSupervisor.h"

#include <QString>

#include <atomic>

class ITransversalServicesProvider;
class IServicesProviderClientSupervisorEvent;
class IServicesProviderListener;

class GenericServicesProviderClientSupervisor : public IServicesProviderClientSupervisor, public GenericThreadManager {
public:
    static constexpr int kTerminateTimeoutMs = 15000;

    GenericServicesProviderClientSupervisor(ITransversalServicesProvider* host,
                                            IServicesProviderClientSupervisorEvent* sink);
    // Waits for the thread (15000 ms, then for as long as it takes: an answer being executed is awaited).
    ~GenericServicesProviderClientSupervisor() override;

    bool Supervise(IServicesProviderListener* listener) override;

protected:
    // One exchange: receive the message, dispatch it, echo the outcome and send the answer. True when the
    // answer's final frame went out whole with ok 1. className names the derived class in the log lines.
    bool Exchange(const char16_t* className);

    quillonUI1::ILogger* Logger() const { return logger_; }
    IServicesProviderListener* Listener() const { return listener_.load(); }

private:
    std::atomic<int> state_{0};
    ITransversalServicesProvider* host_;
    quillonUI1::ILogger* logger_;
    std::atomic<IServicesProviderListener*> listener_{nullptr};
    IServicesProviderClientSupervisorEvent* sink_;
};
