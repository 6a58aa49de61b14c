// The two client supervisors of the services pipe and their factory.
#include "FactoryServicesProviderClientSupervisor.h"
#include "ILogger.h"
#include "IServicesProviderListener.h"
#include "LogLevel.h"
#include "ServicesProviderStdPipeClientSupervisor.h"
#include "ServicesProviderStdPipeNotificationClientSupervisor.h"

#include <new>

using quillonUI1::kLevelDebug;

namespace {
constexpr const char16_t* kRequestClass = u"ServicesProviderStdPipeClientSupervisor";
constexpr const char16_t* kNotificationClass = u"ServicesProviderStdPipeNotificationClientSupervisor";
} // namespace

// Chooses the supervisor from the client's type code. Null stands for two cases, an unknown code
// or a failed allocation, and the caller cannot tell them apart from the result.
IServicesProviderClientSupervisor* FactoryServicesProviderClientSupervisor::Build(
    ITransversalServicesProvider* host, int32_t clientType, IServicesProviderClientSupervisorEvent* sink) {
    switch (clientType) {
    case kRequestClient:
        return new (std::nothrow) ServicesProviderStdPipeClientSupervisor(host, sink);
    case kNotificationClient:
        return new (std::nothrow) ServicesProviderStdPipeNotificationClientSupervisor(host, sink);
    default:
        return nullptr;
    }
}

ServicesProviderStdPipeClientSupervisor::ServicesProviderStdPipeClientSupervisor(
    ITransversalServicesProvider* host, IServicesProviderClientSupervisorEvent* sink)
    : GenericServicesProviderClientSupervisor(host, sink) {
    // Logger() belongs to the base class, which is complete by now; it may be null, and then
    // nothing is logged.
    if (Logger() != nullptr) {
        Logger()->Log(u"[%s] [ServicesProviderStdPipeClientSupervisor] [Creating] {%s}", kLevelDebug,
                      u"ServicesProviderStdPipeClientSupervisor::ServicesProviderStdPipeClientSupervisor");
    }
}

ServicesProviderStdPipeClientSupervisor::~ServicesProviderStdPipeClientSupervisor() {
    if (Logger() != nullptr) {
        Logger()->Log(u"[%s] [ServicesProviderStdPipeClientSupervisor] [Destructing] [handle: %x id: %u] {%s}",
                      kLevelDebug, GetThreadHandle(), GetThreadId(),
                      u"ServicesProviderStdPipeClientSupervisor::~ServicesProviderStdPipeClientSupervisor");
    }
    // The timeout bounds this call only; the join after it is what ensures that the thread no
    // longer uses the object.
    TerminateThread(kTerminateTimeoutMs);
    JoinThread(); // the exchange reads this object until it ends
}

void ServicesProviderStdPipeClientSupervisor::ReceiveSendMsg() {
    Exchange(kRequestClass);
    // With ServicesProviderPipeListener a stop takes effect only from the started state, so this
    // does nothing when a failed transfer has already stopped it.
    Listener()->StopListener();
}

ServicesProviderStdPipeNotificationClientSupervisor::ServicesProviderStdPipeNotificationClientSupervisor(
    ITransversalServicesProvider* host, IServicesProviderClientSupervisorEvent* sink)
    : GenericServicesProviderClientSupervisor(host, sink) {
    if (Logger() != nullptr) {
        Logger()->Log(
            u"[%s] [ServicesProviderStdPipeNotificationClientSupervisor] [Creating] {%s}", kLevelDebug,
            u"ServicesProviderStdPipeNotificationClientSupervisor::ServicesProviderStdPipeNotificationClientSupervisor");
    }
}

ServicesProviderStdPipeNotificationClientSupervisor::~ServicesProviderStdPipeNotificationClientSupervisor() {
    if (Logger() != nullptr) {
        Logger()->Log(
            u"[%s] [ServicesProviderStdPipeNotificationClientSupervisor] [Destructing] [handle: %x id: %u] {%s}",
            kLevelDebug, GetThreadHandle(), GetThreadId(),
            u"ServicesProviderStdPipeNotificationClientSupervisor::~ServicesProviderStdPipeNotificationClientSupervisor");
    }
    // The thread has to end while the object is still of this class: Run is overridden here, and
    // after this body the derived part is gone.
    TerminateThread(kTerminateTimeoutMs);
    JoinThread();
}

// Makes the subscription exchange and returns, leaving the pipe instance open on success; the
// listener's own thread holds it until a stop.
void ServicesProviderStdPipeNotificationClientSupervisor::ReceiveSendMsg() {
    if (!Exchange(kNotificationClass)) {
        // Only a failed exchange closes the instance. A stop after a good one would make the
        // listener refuse later transfers, and with them the provider's pushes.
        Listener()->StopListener();
    }
    // Subscribed: the instance stays connected and idle for the provider's pushes.
}
