/*
 * Serves a request client: one exchange over the pipe instance, then a stop of the listener. The
 * exchange itself and the access to logger and listener come from the base class, while this class
 * decides what follows the exchange. Destruction ends the thread and waits for it before the
 * members go.
 */
#include "ServicesProviderStdPipeClientSupervisor.h"

#include "../Include/ILogger.h"
#include "IServicesProviderListener.h"
#include "../Include/LogLevel.h"

using quillonUI1::kLevelDebug;

namespace {
constexpr const char16_t* kRequestClass = u"ServicesProviderStdPipeClientSupervisor";
}

ServicesProviderStdPipeClientSupervisor::ServicesProviderStdPipeClientSupervisor(
    ITransversalServicesProvider* host, IServicesProviderClientSupervisorEvent* sink)
    : GenericServicesProviderClientSupervisor(host, sink) {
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
    TerminateThread(kTerminateTimeoutMs);
    JoinThread(); // the exchange reads this object until it ends
}

void ServicesProviderStdPipeClientSupervisor::ReceiveSendMsg() {
    Exchange(kRequestClass);
    // Reached after success and failure alike, as this client gets one answer and no pushes.
    Listener()->StopListener();
}
