#include "GloNot/GloNotIntComNotifier.h"

#include "GloNot/GloNotPipeNames.h"
#include "Logger/LogLevel.h"
#include "Notification/GloNotExtComManager.h"
#include "PipeListener/FactoryPipeListener.h"
#include "PipeListener/IPipeListener.h"
#include "PipeListener/ListenerBookkeeping.h"
#include "PipeListener/PipeNames.h"
#include "Utility/TextUtility.h"
#include "platform/WinError.h"
#include "platform/Event.h"
#include "platform/Waitable.h"

namespace quillon {

namespace {
constexpr int kStateShuttingDown = 2;
constexpr int kTerminateTimeoutMs = 15000;
} // namespace

GloNotIntComNotifier::GloNotIntComNotifier(ILogger* logger, const std::u16string& pipeName, IAppParamManager* params)
    : GenericThreadManager(logger), pipeName_(BoundedPipeName(pipeName)), params_(params),
      cleanup_(std::make_unique<ListenerReaper>(clientLock_, finished_)) {
    const std::u16string uniqueId = params_ != nullptr ? params_->GetAppParam().AppUniqueID : std::u16string();
    newClientEvent_ = platform::Event::Create(utility::ToNarrowString(std::u16string(kNewClientEventPrefix) + uniqueId), true, false);
}

GloNotIntComNotifier::~GloNotIntComNotifier() {
    if (GetLogger() != nullptr) {
        GetLogger()->Log(u"[%s] [GloNotIntComNotifier] [Destructing] {%s}", kLevelInfo,
                         u"quillon::GloNotIntComNotifier::~GloNotIntComNotifier");
    }
    TerminateThread(kTerminateTimeoutMs);
    if (!newClientEvent_ && GetLogger() != nullptr) {
        GetLogger()->Log(u"[%s] [GloNotIntComNotifier] [Destructing] [invalid handle] {%s}", kLevelError,
                         u"quillon::GloNotIntComNotifier::~GloNotIntComNotifier");
    }
    newClientEvent_.reset();
    {
        std::lock_guard<std::mutex> stateGuard(stateLock_);
        state_ = kStateShuttingDown;
    }
    cleanup_->Stop();
    {
        std::lock_guard<std::mutex> guard(clientLock_);
        for (auto& entry : clients_) {
            entry.first->Terminate();
            delete entry.first;
        }
        clients_.clear();
        DeleteListeners(finished_);
    }
}

int GloNotIntComNotifier::Initialize() {
    if (GetLogger() != nullptr) {
        GetLogger()->Log(u"[%s] [GloNotIntComNotifier] [Initializing] {%s}", kLevelInfo,
                         u"quillon::GloNotIntComNotifier::Initialize");
    }
    if (!cleanup_ || !newClientEvent_ || state_.load() != 0) {
        return 0;
    }
    if (StartThread(-1) == 0) {
        return 0;
    }
    if (CreateListener() != 1) {
        TerminateThread(kTerminateTimeoutMs);
        return 0;
    }
    state_ = 1;
    cleanup_->Start();
    return 1;
}

bool GloNotIntComNotifier::LockClients() {
    // Never block against the destructor, which holds the client lock while it terminates listeners.
    return LockUnlessShuttingDown(clientLock_, state_, kStateShuttingDown);
}

int GloNotIntComNotifier::CreateListener() {
    // 1: the client has not announced its kind yet.
    return StartRecordedListener(GetLogger(), this, pipeName_, clientLock_, state_, kStateShuttingDown, clients_,
                                 [](IPipeListener*, int* unannounced) {
                                     *unannounced = 1;
                                     return true;
                                 });
}

void GloNotIntComNotifier::OnClientConnected(IPipeListener*) { CreateListener(); }

void GloNotIntComNotifier::OnClientTypeReceived(IPipeListener* listener) {
    if (listener->GetClientType() != kInternalClientKind) {
        listener->Stop();
        return;
    }
    if (!LockClients()) {
        return;
    }
    std::lock_guard<std::mutex> guard(clientLock_, std::adopt_lock);
    auto found = clients_.find(listener);
    if (found != clients_.end()) {
        found->second = 0;
    }
}

void GloNotIntComNotifier::OnClientDisconnected(IPipeListener* listener) {
    std::lock_guard<std::mutex> stateGuard(stateLock_);
    if (state_.load() == kStateShuttingDown) {
        return;
    }
    std::lock_guard<std::mutex> guard(clientLock_);
    clients_.erase(listener);
    finished_.push_back(listener);
    cleanup_->Wake();
}

void GloNotIntComNotifier::ThreadProcessing() {
    for (;;) {
        const uint32_t wait = platform::WaitForAny({GetStopEvent(), newClientEvent_.get()}, platform::kInfinite);
        if (wait != platform::kWaitObject0 + 1) {
            return;
        }
        newClientEvent_->Reset();
        std::lock_guard<std::mutex> guard(clientLock_);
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
