/*
 * Serves a notification client: one exchange subscribes it, and its result decides whether the
 * pipe instance lives on. After success the supervisor's work is over but the listener stays
 * started, ready for pushes; after a failure the listener is stopped. Destruction ends the
 * supervisor's thread and waits for it, and does not itself stop the listener.
 */
#include "ServicesProviderStdPipeNotificationClientSupervisor.h"

#include "../Include/ILogger.h"
#include "IServicesProviderListener.h"
#include "../Include/LogLevel.h"

using quillonUI1::kLevelDebug;

namespace {
constexpr const char16_t* kNotificationClass = u"ServicesProviderStdPipeNotificationClientSupervisor";
}

ServicesProviderStdPipeNotificationClientSupervisor::ServicesProviderStdPipeNotificationClientSupervisor(
    ITransversalServicesProvider* host, IServicesProviderClientSupervisorEvent* sink)
    : GenericServicesProviderClientSupervisor(host, sink) {
    if (Logger() != nullptr) {
        Logger()->Log(u"[%s] [ServicesProviderStdPipeNotificationClientSupervisor] [Creating] {%s}", kLevelDebug,
                      u"ServicesProviderStdPipeNotificationClientSupervisor::"
                      u"ServicesProviderStdPipeNotificationClientSupervisor");
    }
}

ServicesProviderStdPipeNotificationClientSupervisor::~ServicesProviderStdPipeNotificationClientSupervisor() {
    if (Logger() != nullptr) {
        Logger()->Log(
            u"[%s] [ServicesProviderStdPipeNotificationClientSupervisor] [Destructing] [handle: %x id: %u] {%s}",
            kLevelDebug, GetThreadHandle(), GetThreadId(),
            u"ServicesProviderStdPipeNotificationClientSupervisor::~"
            u"ServicesProviderStdPipeNotificationClientSupervisor");
    }
    // The join must follow within this body, because the exchange uses the object until the thread
    // has ended.
    TerminateThread(kTerminateTimeoutMs);
    JoinThread();
}

void ServicesProviderStdPipeNotificationClientSupervisor::ReceiveSendMsg() {
    if (!Exchange(kNotificationClass)) {
        Listener()->StopListener();
    }
    // Subscribed: the instance stays connected and idle for the provider's pushes.
}
