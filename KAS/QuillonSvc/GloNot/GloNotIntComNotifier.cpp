/*
 * Runs the internal notifier pipe: a thread waits for the new-client event and then writes a
 * 4-byte message to the connected clients that announced the internal kind. The client table, read
 * by the thread under clientLock_, holds 1 for a client until that announcement and 0 afterwards,
 * which decides who is written to. Initialize starts the thread before the first pipe instance.
 */
#include "GloNot/GloNotIntComNotifier.h"

#include "GloNot/GloNotPipeNames.h"
#include "Logger/LogLevel.h"
#include "Notification/GloNotExtComManager.h"
#include "PipeListener/IPipeListener.h"
#include "Utility/TextUtility.h"
#include "platform/WinError.h"
#include "platform/Event.h"
#include "platform/Waitable.h"

namespace quillon {

namespace {
constexpr int kTerminateTimeoutMs = 15000;
} // namespace

GloNotIntComNotifier::GloNotIntComNotifier(ILogger* logger, const std::u16string& pipeName, IAppParamManager* params)
    : PipeServerShell(logger, pipeName), GenericThreadManager(logger), params_(params) {
    const std::u16string uniqueId = params_ != nullptr ? params_->GetAppParam().AppUniqueID : std::u16string();
    newClientEvent_ =
        platform::Event::Create(utility::ToNarrowString(std::u16string(kNewClientEventPrefix) + uniqueId), true, false);
}

GloNotIntComNotifier::~GloNotIntComNotifier() {
    if (GetLogger() != nullptr) {
        GetLogger()->Log(u"[%s] [GloNotIntComNotifier] [Destructing] {%s}", kLevelInfo,
                         u"quillon::GloNotIntComNotifier::~GloNotIntComNotifier");
    }
    // The thread uses both the event and the client table, so it has to end before either goes.
    TerminateThread(kTerminateTimeoutMs);
    if (!newClientEvent_ && GetLogger() != nullptr) {
        GetLogger()->Log(u"[%s] [GloNotIntComNotifier] [Destructing] [invalid handle] {%s}", kLevelError,
                         u"quillon::GloNotIntComNotifier::~GloNotIntComNotifier");
    }
    newClientEvent_.reset();
    ShutDown([](IPipeListener* listener, int) {
        listener->Terminate();
        delete listener;
    });
}

int GloNotIntComNotifier::Initialize() {
    if (GetLogger() != nullptr) {
        GetLogger()->Log(u"[%s] [GloNotIntComNotifier] [Initializing] {%s}", kLevelInfo,
                         u"quillon::GloNotIntComNotifier::Initialize");
    }
    // Without the event the thread would have nothing to wait on, so the start is refused.
    if (!newClientEvent_ || serverState_.load() != kStateCreated) {
        return 0;
    }
    if (StartThread(-1) == 0) {
        return 0;
    }
    if (CreateListener() != 1) {
        TerminateThread(kTerminateTimeoutMs);
        return 0;
    }
    serverState_ = kStateServing;
    StartCleanup();
    return 1;
}

bool GloNotIntComNotifier::MakeEntry(IPipeListener*, int* unannounced) {
    // 1: the client has not announced its kind yet.
    *unannounced = 1;
    return true;
}

void GloNotIntComNotifier::OnClientTypeReceived(IPipeListener* listener) {
    // A client of another kind keeps its 1, so the thread passes over it.
    if (listener->GetClientType() != kInternalClientKind) {
        listener->Stop();
        return;
    }
    UpdateClient(listener, [](int& unannounced) { unannounced = 0; });
}

void GloNotIntComNotifier::OnClientDisconnected(IPipeListener* listener) {
    FinishClient(listener, nullptr);
}

void GloNotIntComNotifier::ThreadProcessing() {
    for (;;) {
        const uint32_t wait = platform::WaitForAny({GetStopEvent(), newClientEvent_.get()}, platform::kInfinite);
        // Index 0 is the stop event, index 1 the new-client event; a failed wait also ends the
        // thread.
        if (wait != platform::kWaitObject0 + 1) {
            return;
        }
        // Reset before writing: a signal raised during the loop then causes another round, while a
        // reset afterwards would erase it.
        newClientEvent_->Reset();
        std::lock_guard<std::mutex> guard(clientLock_);
        // The value 1 in little-endian order: bytes 1, 0, 0, 0.
        const uint8_t message[4] = {static_cast<uint8_t>(kNewClientMessage), 0, 0, 0};
        for (auto& entry : clients_) {
            if (entry.second == 0) {
                int written = 0;
                entry.first->Write(message, sizeof message, &written);
            }
        }
    }
}

} // namespace quillon
