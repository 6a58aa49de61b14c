#include "GloNot/GloNotIntComListener.h"

#include "ExtCom/FactoryComFlowSupervisor.h"
#include "Logger/LogLevel.h"
#include "PipeListener/FactoryPipeListener.h"
#include "PipeListener/IPipeListener.h"
#include "PipeListener/ListenerBookkeeping.h"
#include "PipeListener/PipeNames.h"

#include <unistd.h>

namespace quillon {

namespace {
constexpr int kStateShuttingDown = 2;
} // namespace

GloNotIntComListener::GloNotIntComListener(ILogger* logger, const std::u16string& pipeName)
    : logger_(logger), pipeName_(BoundedPipeName(pipeName)),
      cleanup_(std::make_unique<ListenerReaper>(clientLock_, finished_)) {}

GloNotIntComListener::~GloNotIntComListener() {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [GloNotIntComListener] [Destructing] {%s}", kLevelInfo,
                     u"quillon::GloNotIntComListener::~GloNotIntComListener");
    }
    {
        std::lock_guard<std::mutex> stateGuard(stateLock_);
        state_ = kStateShuttingDown;
    }
    cleanup_->Stop();
    {
        std::lock_guard<std::mutex> guard(clientLock_);
        for (auto& entry : clients_) {
            delete entry.second;
            entry.first->Terminate();
            delete entry.first;
        }
        clients_.clear();
        DeleteListeners(finished_);
    }
}

int GloNotIntComListener::Initialize(IGloNotExtComManager* manager) {
    if (logger_ != nullptr) {
        logger_->Log(u"[%s] [GloNotIntComListener] [Initializing] {%s}", kLevelInfo,
                     u"quillon::GloNotIntComListener::Initialize");
    }
    if (state_.load() != 0) {
        return 0;
    }
    manager_ = manager;
    if (cleanup_ && CreateListener() == 1) {
        state_ = 1;
        cleanup_->Start();
        return 1;
    }
    manager_ = nullptr;
    return 0;
}

bool GloNotIntComListener::LockClients() {
    // Never block against the destructor, which holds the client lock while it terminates listeners.
    return LockUnlessShuttingDown(clientLock_, state_, kStateShuttingDown);
}

int GloNotIntComListener::CreateListener() {
    return StartRecordedListener(logger_, this, pipeName_, clientLock_, state_, kStateShuttingDown, clients_,
                                 [](IPipeListener*, IComFlowSupervisor**) { return true; });
}

// The next instance listens while this client is served.
void GloNotIntComListener::OnClientConnected(IPipeListener*) { CreateListener(); }

void GloNotIntComListener::OnClientTypeReceived(IPipeListener* listener) {
    // Requests carry references into this process's record table: only this process may send them.
    if (listener->GetClientProcessId() != static_cast<uint32_t>(::getpid()) ||
        listener->GetClientType() != static_cast<int>(kFlowLns)) {
        listener->Stop();
        return;
    }
    IComFlowSupervisor* flow = FactoryComFlowSupervisor::Build(logger_, kFlowLns);
    if (flow == nullptr) {
        listener->Stop();
        return;
    }
    if (!LockClients()) {
        delete flow;
        return;
    }
    std::lock_guard<std::mutex> guard(clientLock_, std::adopt_lock);
    auto entry = clients_.find(listener);
    if (entry == clients_.end()) {
        delete flow;
        listener->Stop();
        return;
    }
    entry->second = flow;
    flow->Start(listener, nullptr, nullptr, nullptr, manager_, nullptr);
}

void GloNotIntComListener::OnClientDisconnected(IPipeListener* listener) {
    std::lock_guard<std::mutex> stateGuard(stateLock_);
    if (state_.load() == kStateShuttingDown) {
        return;
    }
    IComFlowSupervisor* flow = nullptr;
    {
        std::lock_guard<std::mutex> guard(clientLock_);
        auto entry = clients_.find(listener);
        if (entry != clients_.end()) {
            flow = entry->second;
            clients_.erase(entry);
        }
        finished_.push_back(listener);
        cleanup_->Wake();
    }
    // The flow's thread has ended or ends now that its connection is over (bounded wait).
    delete flow;
}

} // namespace quillon
